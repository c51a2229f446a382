#include "framework/graphics/IPopupMenu.h"

namespace velquin {

IPopupMenu::Item::Item(std::string text, int flags, int tag) : mText(std::move(text)), mFlags(flags), mTag(tag) {}

IPopupMenu::Item::Item(std::string text, std::unique_ptr<IPopupMenu> submenu)
  : mText(std::move(text)), mSubmenu(std::move(submenu))
{
}

void IPopupMenu::Item::SetEnabled(bool enabled)
{
  mFlags = enabled ? (mFlags & ~kDisabled) : (mFlags | kDisabled);
}

void IPopupMenu::Item::SetChecked(bool checked)
{
  mFlags = checked ? (mFlags | kChecked) : (mFlags & ~kChecked);
}

IPopupMenu::IPopupMenu(std::string rootTitle) : mRootTitle(std::move(rootTitle)) {}

IPopupMenu::Item* IPopupMenu::AddItem(const char* text, int flags, int tag)
{
  mItems.push_back(std::make_unique<Item>(text ? text : "", flags, tag));
  return mItems.back().get();
}

IPopupMenu::Item* IPopupMenu::AddItem(const char* text, std::unique_ptr<IPopupMenu> submenu)
{
  mItems.push_back(std::make_unique<Item>(text ? text : "", std::move(submenu)));
  return mItems.back().get();
}

IPopupMenu::Item* IPopupMenu::AddSeparator()
{
  return AddItem("", Item::kSeparator);
}

IPopupMenu::Item* IPopupMenu::GetItem(int index) const
{
  return index >= 0 && index < NItems() ? mItems[static_cast<std::size_t>(index)].get() : nullptr;
}

int IPopupMenu::GetSubmenuItemIndex(const IPopupMenu* submenu) const
{
  for (int i = 0; i < NItems(); ++i)
    if (submenu && mItems[static_cast<std::size_t>(i)]->GetSubmenu() == submenu)
      return i;
  return -1;
}

void IPopupMenu::CheckItem(int index, bool checked)
{
  if (Item* item = GetItem(index))
    item->SetChecked(checked);
}

bool IPopupMenu::IsItemChecked(int index) const
{
  const Item* item = GetItem(index);
  return item && item->GetChecked();
}

void IPopupMenu::Clear()
{
  mItems.clear();
  mChosenItemIdx = -1;
}

void IPopupMenu::ResetChoice()
{
  mChosenItemIdx = -1;
  for (const auto& item : mItems)
    if (IPopupMenu* sub = item->GetSubmenu())
      sub->ResetChoice();
}

} // namespace velquin
