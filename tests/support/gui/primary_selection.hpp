#pragma once

namespace orvandel::tests {

// Another client of the test display owns its primary selection while this lives, as a clipboard
// manager takes it whenever a program selects text.
class ForeignPrimarySelection {
public:
  ForeignPrimarySelection();
  ~ForeignPrimarySelection();
  ForeignPrimarySelection(const ForeignPrimarySelection&) = delete;
  ForeignPrimarySelection& operator=(const ForeignPrimarySelection&) = delete;

  // Whether the other client holds it: it could connect and the X server made it the owner.
  bool owned() const { return m_owned; }

private:
  void* m_display = nullptr;
  bool m_owned = false;
};

}  // namespace orvandel::tests
