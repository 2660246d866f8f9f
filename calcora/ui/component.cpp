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

TComponent::TComponent(TComponent* owner) : FOwner(owner) {
  if (FOwner) FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
  if (FBinding) QObject::disconnect(FBinding->connection);
  if (FOwner) std::erase(FOwner->FComponents, this);
  // Owned components outlive this list when Qt deletes them after us.
  for (TComponent* component : FComponents) component->FOwner = nullptr;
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
  const auto it = std::find_if(FComponents.begin(), FComponents.end(),
                               [&](const TComponent* c) { return sameText(c->FName); });
  return it == FComponents.end() ? nullptr : *it;
}

void TComponent::SetName(const std::string& name) { Rename(name, true); }

void TComponent::Rename(const std::string& name, bool notify) {
  if (name == FName) return;
  if (!name.empty() && !IsValidIdent(name))
    throw EComponentError("'" + name + "' is not a valid component name");
  // A change of case only is no clash with the component itself.
  if (FOwner) {
    const TComponent* holder = FOwner->FindComponent(name);
    if (holder && holder != this)
      throw EComponentError("A component named " + name + " already exists");
  }
  const std::string oldName = FName;
  FName = name;
  if (FBinding && !FBinding->mirroring) {
    FBinding->mirroring = true;
    FBinding->object->setObjectName(QString::fromStdString(FName));
    FBinding->mirroring = false;
  }
  if (notify) NameChanged(oldName, FName);
}

void TComponent::NameChanged(const std::string&, const std::string&) {}

// ---------------------------------------------------------------------------
// 3. Object names
// ---------------------------------------------------------------------------

void TComponent::BindObjectName(QObject* self) {
  if (!FBinding) FBinding = std::make_unique<NameBinding>();
  QObject::disconnect(FBinding->connection);
  FBinding->object = self;
  FBinding->mirroring = true;
  self->setObjectName(QString::fromStdString(FName));
  FBinding->mirroring = false;
  FBinding->connection = QObject::connect(self, &QObject::objectNameChanged, self,
                                          [this](const QString& name) { ObjectNameChanged(name); });
}

void TComponent::ObjectNameChanged(const QString& name) {
  if (FBinding->mirroring) return;
  try {
    FBinding->mirroring = true;  // Rename must not set the object name again
    Rename(name.toStdString(), false);
    FBinding->mirroring = false;
  } catch (...) {
    // Refused: the object keeps the name the component has.
    FBinding->object->setObjectName(QString::fromStdString(FName));
    FBinding->mirroring = false;
    // A form designer renames from deep inside its own code, which an error must not
    // cross: there the name going back is the whole answer.
    if (FDesigning) return;
    throw;
  }
}

}  // namespace calcora
