#pragma once

#include <memory>
#include <string>
#include <vector>

namespace velquin {

// A popup menu: items with a text, a check mark, an enabled state and optionally a submenu
// that the item owns. Separators are items too, so positions count them. After the menu has
// been shown, the menu (or submenu) in which the user chose an item knows that item's position.
class IPopupMenu
{
public:
  class Item
  {
  public:
    enum Flags
    {
      kNoFlags = 0,
      kDisabled = 1 << 0,
      kChecked = 1 << 1,
      kSeparator = 1 << 2,
    };

    Item(std::string text, int flags = kNoFlags, int tag = -1);
    Item(std::string text, std::unique_ptr<IPopupMenu> submenu);

    const std::string& GetText() const { return mText; }
    void SetText(std::string text) { mText = std::move(text); }
    int GetTag() const { return mTag; }
    bool GetEnabled() const { return (mFlags & kDisabled) == 0; }
    void SetEnabled(bool enabled);
    bool GetChecked() const { return (mFlags & kChecked) != 0; }
    void SetChecked(bool checked);
    bool GetIsSeparator() const { return (mFlags & kSeparator) != 0; }
    // A separator, a disabled item and an item that opens a submenu cannot be chosen themselves.
    bool GetIsChoosable() const { return !GetIsSeparator() && GetEnabled() && !mSubmenu; }
    IPopupMenu* GetSubmenu() const { return mSubmenu.get(); }

  private:
    std::string mText;
    int mFlags = kNoFlags;
    int mTag = -1;
    std::unique_ptr<IPopupMenu> mSubmenu;
  };

  explicit IPopupMenu(std::string rootTitle = "");
  IPopupMenu(const IPopupMenu&) = delete;
  IPopupMenu& operator=(const IPopupMenu&) = delete;

  const std::string& GetRootTitle() const { return mRootTitle; }
  void SetRootTitle(std::string title) { mRootTitle = std::move(title); }

  // Each returns the new item, owned by the menu.
  Item* AddItem(const char* text, int flags = Item::kNoFlags, int tag = -1);
  // The menu takes the submenu; the returned item opens it.
  Item* AddItem(const char* text, std::unique_ptr<IPopupMenu> submenu);
  Item* AddSeparator();

  int NItems() const { return static_cast<int>(mItems.size()); }
  Item* GetItem(int index) const;
  // Position of the item that opens this submenu, or -1.
  int GetSubmenuItemIndex(const IPopupMenu* submenu) const;

  void CheckItem(int index, bool checked);
  bool IsItemChecked(int index) const;

  // Removes every item; their submenus are deleted.
  void Clear();

  // The outcome of the latest showing: the chosen position in this menu, or -1.
  int GetChosenItemIdx() const { return mChosenItemIdx; }
  void SetChosenItemIdx(int index) { mChosenItemIdx = index; }
  Item* GetChosenItem() const { return GetItem(mChosenItemIdx); }
  // Forgets the choice here and in every submenu.
  void ResetChoice();

private:
  std::string mRootTitle;
  std::vector<std::unique_ptr<Item>> mItems;
  int mChosenItemIdx = -1;
};

} // namespace velquin
