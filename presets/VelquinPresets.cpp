#include "core/Velquin.h"
#include "presets/StateChunk.h"

namespace velquin {

bool Velquin::SerializeState(IByteChunk& chunk) const
{
  return WriteStateChunk(*this, chunk);
}

StateRead Velquin::UnserializeState(const IByteChunk& chunk, int startPos)
{
  return ReadStateChunk(*this, chunk, startPos, mPresetLists.mMenuApply, mPresetLists.mParamTable);
}

int Velquin::CreateFactoryPresets()
{
  return velquin::CreateFactoryPresets(*this, mPresetLists);
}

void Velquin::ApplyPresetRecord(const IPreset& record, bool menuApply)
{
  velquin::ApplyPresetRecord(*this, mPresetLists, record, menuApply);
}

void Velquin::RescanUserPresets()
{
  velquin::RescanUserPresets(*this, *this, mPresetLists, DataFolder);
}

} // namespace velquin
