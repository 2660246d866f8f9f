// TComponent: ownership and naming of the components of a form. A component's
// name is empty or a valid identifier, unique among the components of its owner;
// the owner keeps the list of the components it owns (it does not delete them:
// Qt's parent/child ownership does that for widgets).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace calcora {

class TComponent {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  // Raises EComponentError for a name that is not a valid identifier or that another
  // component of the same owner already has (compared ignoring ASCII case).
  void SetName(const std::string& name);

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_[static_cast<std::size_t>(index)]; }
  TComponent* FindComponent(const std::string& name) const;  // ignoring ASCII case; or nullptr

  // Design-mode state (csDesigning): set by a form designer.
  bool Designing() const { return designing_; }
  void SetDesigning(bool on) { designing_ = on; }

  static bool IsValidIdent(const std::string& name);

 protected:
  // After a successful rename; controls let a caption equal to the old name follow.
  virtual void NameChanged(const std::string& oldName, const std::string& newName);

 private:
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::string name_;
  bool designing_ = false;
};

}  // namespace calcora
