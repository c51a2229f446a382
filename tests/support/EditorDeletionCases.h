#pragma once

// What a user does in the editor, and what the host hears of it and answers by deleting the
// instance there and then (as a host closing the project from inside its automation might): the
// cases that the editor window tests of every system go through.

#include <functional>
#include <memory>
#include <utility>

namespace velquin::test {

enum class EditorAct
{
  DragGainKnob,
  ChooseTooltips,    // plug-in menu: the tooltip switch, a parameter edit
  ChooseMinGuiScale, // plug-in menu: the GUI scale's value, then the smaller size
  DragCornerGrip,
};

enum class HostHears
{
  EditBegins,
  ValueAutomated,
  SizeRequested,
};

struct DeletionCase
{
  const char* name;
  EditorAct act;
  HostHears hears;
};

// The cases that open no menu come first.
inline constexpr DeletionCase kDeletionCases[] = {
  {"knob drag, when its edit begins", EditorAct::DragGainKnob, HostHears::EditBegins},
  {"knob drag, at its first value", EditorAct::DragGainKnob, HostHears::ValueAutomated},
  {"corner grip drag, at the new size", EditorAct::DragCornerGrip, HostHears::SizeRequested},
  {"menu choice of the tooltips, when its edit begins", EditorAct::ChooseTooltips, HostHears::EditBegins},
  {"menu choice of the smallest scale, at its value", EditorAct::ChooseMinGuiScale, HostHears::ValueAutomated},
  {"menu choice of the smallest scale, at the new size", EditorAct::ChooseMinGuiScale, HostHears::SizeRequested},
};

// Has the host delete the plug-in (and the module it came from) when it hears what the case says:
// `deleted` tells that it did.
template <class Listener, class Plugin>
void DeleteTheInstanceWhenTheHostHears(HostHears hears, Listener& listener, std::unique_ptr<Plugin>& plugin,
                                       bool& deleted)
{
  std::function<void()> deleteInstance = [&plugin, &deleted] {
    plugin->SetListener(nullptr);
    plugin.reset();
    deleted = true;
  };
  switch (hears)
  {
  case HostHears::EditBegins: listener.onBeginEdit = std::move(deleteInstance); break;
  case HostHears::ValueAutomated: listener.onAutomated = std::move(deleteInstance); break;
  case HostHears::SizeRequested: listener.onResize = std::move(deleteInstance); break;
  }
}

} // namespace velquin::test
