// TComponent: owner registration and component names.
//
// Sections:
//   1. Ownership — joining and leaving the owner's list.
//   2. Names — validation, uniqueness within the owner, the rename hook.
//   3. Object names — keeping Name() and QObject::objectName() one value.
//
// Call flow: SetName → Rename (checks, stores, mirrors the object name) → NameChanged;
// setObjectName (uic) → objectNameChanged → ObjectNameChanged → Rename (no hook).
#include "calcora/ui/component.h"

#include <QObject>
#include <QString>
#include <algorithm>

#include "calcora/runtime/text.h"
#include "calcora/ui/errors.h"

namespace calcora {

struct TComponent::NameBinding {
  QObject* object = nullptr;
  QMetaObject::Connection connection;
  bool mirroring = false;  // the object name is being set from Name(): not a rename
};

// ---------------------------------------------------------------------------
// 1. Ownership
// ---------------------------------------------------------------------------

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  if (binding_) QObject::disconnect(binding_->connection);
  if (owner_) std::erase(owner_->components_, this);
  // Owned components outlive this list when Qt deletes them after us.
  for (TComponent* component : components_) component->owner_ = nullptr;
}

TComponent* TComponent::FormOf(const QObject* object) {
  TComponent* form = nullptr;
  for (const QObject* o = object; o; o = o->parent()) {
    // const_cast: the component is found, not changed, through its QObject side.
    if (auto* component = dynamic_cast<TComponent*>(const_cast<QObject*>(o))) form = component;
  }
  return form;
}

// ---------------------------------------------------------------------------
// 2. Names
// ---------------------------------------------------------------------------

bool TComponent::IsValidIdent(const std::string& name) {
  if (name.empty()) return false;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(name.front())) return false;
  return std::all_of(name.begin() + 1, name.end(),
                     [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  if (name.empty()) return nullptr;
  const auto sameText = [&](const std::string& other) {
    return other.size() == name.size() &&
           std::equal(other.begin(), other.end(), name.begin(),
                      [](char a, char b) { return UpCase(a) == UpCase(b); });
  };
  const auto it = std::find_if(components_.begin(), components_.end(),
                               [&](const TComponent* c) { return sameText(c->name_); });
  return it == components_.end() ? nullptr : *it;
}

void TComponent::SetName(const std::string& name) { Rename(name, true); }

void TComponent::Rename(const std::string& name, bool notify) {
  if (name == name_) return;
  if (!name.empty() && !IsValidIdent(name))
    throw EComponentError("'" + name + "' is not a valid component name");
  // A change of case only is no clash with the component itself.
  if (owner_) {
    const TComponent* holder = owner_->FindComponent(name);
    if (holder && holder != this)
      throw EComponentError("A component named " + name + " already exists");
  }
  const std::string oldName = name_;
  name_ = name;
  if (binding_ && !binding_->mirroring) {
    binding_->mirroring = true;
    binding_->object->setObjectName(QString::fromStdString(name_));
    binding_->mirroring = false;
  }
  if (notify) NameChanged(oldName, name_);
}

void TComponent::NameChanged(const std::string&, const std::string&) {}

// ---------------------------------------------------------------------------
// 3. Object names
// ---------------------------------------------------------------------------

void TComponent::BindObjectName(QObject* self) {
  if (!binding_) binding_ = std::make_unique<NameBinding>();
  QObject::disconnect(binding_->connection);
  binding_->object = self;
  binding_->mirroring = true;
  self->setObjectName(QString::fromStdString(name_));
  binding_->mirroring = false;
  binding_->connection = QObject::connect(self, &QObject::objectNameChanged, self,
                                          [this](const QString& name) { ObjectNameChanged(name); });
}

void TComponent::ObjectNameChanged(const QString& name) {
  if (binding_->mirroring) return;
  try {
    binding_->mirroring = true;  // Rename must not set the object name again
    Rename(name.toStdString(), false);
    binding_->mirroring = false;
  } catch (...) {
    // Refused: the object keeps the name the component has.
    binding_->object->setObjectName(QString::fromStdString(name_));
    binding_->mirroring = false;
    // A form designer renames from deep inside its own code, which an error must not
    // cross: there the name going back is the whole answer.
    if (designing_) return;
    throw;
  }
}

}  // namespace calcora
