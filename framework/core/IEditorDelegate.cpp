#include "framework/core/IEditorDelegate.h"

namespace velquin {

IEditorDelegate::IEditorDelegate(int nParams)
{
  mParams.reserve(static_cast<size_t>(nParams > 0 ? nParams : 0));
  for (int i = 0; i < nParams; ++i)
    mParams.push_back(std::make_unique<IParam>());
}

IEditorDelegate::~IEditorDelegate() = default;

IParam* IEditorDelegate::GetParam(int paramIdx)
{
  return paramIdx >= 0 && paramIdx < NParams() ? mParams[static_cast<size_t>(paramIdx)].get() : nullptr;
}

const IParam* IEditorDelegate::GetParam(int paramIdx) const
{
  return paramIdx >= 0 && paramIdx < NParams() ? mParams[static_cast<size_t>(paramIdx)].get() : nullptr;
}

void IEditorDelegate::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  if (IParam* param = GetParam(paramIdx))
  {
    param->SetNormalized(normalizedValue);
    OnParamChange(paramIdx, kUI, -1);
  }
}

void IEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
  const IParam* param = GetParam(paramIdx);
  if (!param || !mEditorSink)
    return;
  mEditorSink->SetControlValuesFromDelegate(paramIdx, normalized ? value : param->ToNormalized(value));
}

void IEditorDelegate::OnUIOpen()
{
  for (int i = 0; i < NParams(); ++i)
    SendParameterValueFromDelegate(i, mParams[static_cast<size_t>(i)]->GetNormalized(), true);
}

IGEditorDelegate::IGEditorDelegate(int nParams, bool hasUI, int editorWidth, int editorHeight)
  : IEditorDelegate(nParams), mHasUI(hasUI), mEditorWidth(editorWidth), mEditorHeight(editorHeight)
{
}

} // namespace velquin
