// TComponent: ownership and naming of the components of a form. A component's
// name is empty or a valid identifier, unique among the components of its owner;
// the owner keeps the list of the components it owns (it does not delete them:
// Qt's parent/child ownership does that for widgets).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calcora/ui/export.h"

class QObject;
class QString;

namespace calcora {

class CALCORA_UI_EXPORT TComponent {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  // Raises EComponentError for a name that is not a valid identifier or that another
  // component of the same owner already has (compared ignoring ASCII case).
  void SetName(const std::string& name);

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const { return FComponents[static_cast<std::size_t>(index)]; }
  TComponent* FindComponent(const std::string& name) const;  // ignoring ASCII case; or nullptr

  // Design-mode state (csDesigning): set by a form designer.
  bool Designing() const { return FDesigning; }
  void SetDesigning(bool on) { FDesigning = on; }

  // A letter or "_", then letters, digits and "_" (ASCII).
  static bool IsValidIdent(const std::string& name);

  // The outermost component among `object` and its QObject ancestors (the form a
  // widget sits on), or nullptr. A widget made by a form loader (uic) gets only a
  // parent; this is the owner it joins.
  static TComponent* FormOf(const QObject* object);

 protected:
  // After a successful SetName; controls let a caption equal to the old name follow.
  virtual void NameChanged(const std::string& oldName, const std::string& newName);

  // For a component that is also a QObject: Name() and objectName() stay one value.
  // A name given through setObjectName (as uic does) is checked as SetName checks it
  // (a refused one puts the object name back and raises), but leaves captions alone:
  // a stored form holds its captions itself.
  void BindObjectName(QObject* self);

 private:
  struct NameBinding;
  void Rename(const std::string& name, bool notify);
  void ObjectNameChanged(const QString& name);

  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  std::string FName;
  std::unique_ptr<NameBinding> FBinding;
  bool FDesigning = false;
};

}  // namespace calcora
