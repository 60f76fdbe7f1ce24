/*
 * Defines the output pin's constructor and destructor, which add nothing: the arguments go
 * straight to the deferred-error pin.
 */
#include "multimedia/dshowflt/h265/transcoder/video_filter_output_pin.h"

CVideoFilterOutputPin::CVideoFilterOutputPin(const TCHAR* objectName, CDeferredErrorFilter* filter,
                                             HRESULT* phr, LPCWSTR pinName)
    : CDeferredErrorOutputPin(objectName, filter, phr, pinName) {}

CVideoFilterOutputPin::~CVideoFilterOutputPin() = default;
