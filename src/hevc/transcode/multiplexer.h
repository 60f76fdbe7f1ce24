// The sink through which finished output units leave the transcoders.
#pragma once

#include "platform/vt_platform.h"

class IMultiplexer {
public:
    // One output unit. length2 and length3 carry the same value as length. The caller
    // ignores the result: a refused unit is gone.
    virtual HRESULT WritePacket(DWORD stream, const BYTE* data, LONG length, REFERENCE_TIME tStart,
                                REFERENCE_TIME tStop, DWORD flags, LONG length2, LONG length3,
                                DWORD pictureType) = 0;

protected:
    // The sink is never deleted through this interface.
    ~IMultiplexer() = default;
};
