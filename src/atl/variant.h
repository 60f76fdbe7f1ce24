// VtVariant: owns one VARIANT and clears it when it goes.
#pragma once

#include <windows.h>
#include <oleauto.h>

class VtVariant {
public:
    VtVariant() { VariantInit(&m_v); }
    VtVariant(const VtVariant&) = delete;
    VtVariant& operator=(const VtVariant&) = delete;
    ~VtVariant() { VariantClear(&m_v); }
    VARIANT* Get() { return &m_v; }

private:
    VARIANT m_v;
};
