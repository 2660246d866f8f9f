// Component ownership and naming; captions that follow a rename.
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "calcora/ui/component.h"
#include "calcora/ui/controls.h"
#include "calcora/ui/errors.h"

namespace calcora {
namespace {

std::string RenameError(TComponent& component, const std::string& name) {
  try {
    component.SetName(name);
  } catch (const EComponentError& e) {
    return e.what();
  }
  return {};
}

TEST(ComponentNames, ADuplicateAmongTheOwnersComponentsRaisesTheExactMessage) {
  TComponent owner;
  TComponent first(&owner), second(&owner);
  first.SetName("Button1");
  EXPECT_EQ(RenameError(second, "Button1"), "A component named Button1 already exists");
  EXPECT_EQ(RenameError(second, "BUTTON1"), "A component named BUTTON1 already exists");
  EXPECT_EQ(second.Name(), "");
  // Another owner's components do not clash.
  TComponent otherOwner;
  TComponent elsewhere(&otherOwner);
  EXPECT_EQ(RenameError(elsewhere, "Button1"), "");
  // Empty names never clash, and a change of case is no clash with oneself.
  EXPECT_EQ(RenameError(second, ""), "");
  EXPECT_EQ(RenameError(first, "BUTTON1"), "");
  EXPECT_EQ(first.Name(), "BUTTON1");
}

TEST(ComponentNames, AnInvalidIdentifierIsRefusedWithAClearMessage) {
  struct Case { const char* name; bool valid; };
  const Case cases[] = {
      {.name = "Spineditcol2row3", .valid = true}, {.name = "_x9", .valid = true},
      {.name = "a", .valid = true},                {.name = "1abc", .valid = false},
      {.name = "a b", .valid = false},             {.name = "a-b", .valid = false},
      {.name = "caf\xC3\xA9", .valid = false},     {.name = "x.y", .valid = false},
  };
  for (const Case& c : cases) {
    TComponent component;
    const std::string error = RenameError(component, c.name);
    if (c.valid) {
      EXPECT_EQ(error, "") << c.name;
      EXPECT_EQ(component.Name(), c.name);
    } else {
      EXPECT_EQ(error, std::string("'") + c.name + "' is not a valid component name");
      EXPECT_EQ(component.Name(), "");
    }
  }
}

TEST(ComponentOwnership, TheOwnerListsItsComponentsAndFindsThemIgnoringCase) {
  auto owner = std::make_unique<TComponent>();
  auto a = std::make_unique<TComponent>(owner.get());
  auto b = std::make_unique<TComponent>(owner.get());
  a->SetName("Alpha");
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->Components(1), b.get());
  EXPECT_EQ(owner->FindComponent("aLPHA"), a.get());
  EXPECT_EQ(owner->FindComponent("Beta"), nullptr);
  EXPECT_EQ(owner->FindComponent(""), nullptr);
  a.reset();
  EXPECT_EQ(owner->ComponentCount(), 1);
  // An owner that goes first leaves its components usable.
  owner.reset();
  EXPECT_EQ(b->Owner(), nullptr);
  b->SetName("Alpha");
}

TEST(ComponentOwnership, AWidgetMadeWithOnlyAParentJoinsTheFormItSitsOn) {
  struct Form : QWidget, TComponent {};
  Form form;
  QWidget plain(&form);  // a container that is no component
  TPanel panel(&plain);
  TButton button(&panel);
  EXPECT_EQ(panel.Owner(), &form);
  EXPECT_EQ(button.Owner(), &form);
  EXPECT_EQ(TComponent::FormOf(&button), &form);
  TComponent explicitOwner;
  TButton owned(&panel, &explicitOwner);
  EXPECT_EQ(owned.Owner(), &explicitOwner);
}

TEST(ControlNames, ACaptionOrTextEqualToTheOldNameFollowsARename) {
  QWidget parent;
  TComponent owner;
  TButton button(&parent, &owner);
  TCheckBox check(&parent, &owner);
  TComboBox combo(&parent, &owner);
  TLabel label(&parent, &owner);
  TSpinEdit spin(&parent, &owner);
  // A new control has an empty name and caption: naming it sets the caption too.
  button.SetName("Buttoncol2row3");
  check.SetName("Checkboxcol2row3");
  combo.SetName("Combocol2row3");
  label.SetName("Label1");
  spin.SetName("Spineditcol2row3");
  EXPECT_EQ(button.Caption(), "Buttoncol2row3");
  EXPECT_EQ(check.Caption(), "Checkboxcol2row3");
  EXPECT_EQ(combo.Text(), "Combocol2row3");
  EXPECT_EQ(label.Caption(), "Label1");
  EXPECT_EQ(spin.Text(), "0");  // a spin edit starts at 0, not at its name

  button.SetName("Buttoncol2row4");
  combo.SetName("Combocol2row4");
  EXPECT_EQ(button.Caption(), "Buttoncol2row4");
  EXPECT_EQ(combo.Text(), "Combocol2row4");

  check.SetCaption("Tick me");
  check.SetName("Checkboxcol2row4");
  EXPECT_EQ(check.Caption(), "Tick me");
}

// A rename in two steps, as a grid renames its controls: every name emptied, then the
// new ones given. A text that showed the name follows it through the empty name; a
// text emptied by the program or the user is no empty name and stays empty.
TEST(ControlNames, ARenameThroughAnEmptyNameMovesOnlyATextThatShowedTheName) {
  QWidget parent;
  TComponent owner;
  TComboBox shown(&parent, &owner), emptied(&parent, &owner);
  TSpinEdit spin(&parent, &owner);
  shown.SetName("Combocol1row1");
  emptied.SetName("Combocol2row1");
  spin.SetName("Spineditcol3row1");
  emptied.SetText("");
  spin.SetText("");
  for (TControl* control : {static_cast<TControl*>(&shown), static_cast<TControl*>(&emptied),
                            static_cast<TControl*>(&spin)})
    control->SetName({});
  shown.SetName("Combocol1row2");
  emptied.SetName("Combocol2row2");
  spin.SetName("Spineditcol3row2");
  EXPECT_EQ(shown.Text(), "Combocol1row2");
  EXPECT_EQ(emptied.Text(), "");
  EXPECT_EQ(spin.Text(), "");
}

TEST(ControlNames, TheObjectNameIsTheNameAndAFormLoaderLeavesCaptionsAlone) {
  QWidget parent;
  TComponent owner;
  TButton first(&parent, &owner), second(&parent, &owner);
  first.setObjectName("Button1");  // as uic does
  EXPECT_EQ(first.Name(), "Button1");
  EXPECT_EQ(first.Caption(), "");  // a stored form sets the caption itself

  second.SetName("Button2");
  EXPECT_EQ(second.objectName(), "Button2");
  EXPECT_THROW(second.setObjectName("button1"), EComponentError);
  EXPECT_EQ(second.Name(), "Button2");
  EXPECT_EQ(second.objectName(), "Button2");  // the refused name is taken back
  EXPECT_THROW(second.setObjectName("not valid"), EComponentError);
  EXPECT_EQ(second.objectName(), "Button2");
}

}  // namespace
}  // namespace calcora
