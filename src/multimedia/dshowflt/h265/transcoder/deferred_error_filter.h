// CDeferredErrorFilter: a CTransformFilter whose errors are stored first and judged
// once, by OnError, at the end of the operation. An error of this filter (Transform
// failed) aborts the graph: EC_ERRORABORT with the failure code, the input pin
// refuses every later sample until the filter stops, and end of stream goes
// downstream. An error of the downstream filter goes back upstream unchanged and
// without notice. The filter derives from this class.
#pragma once

#include "baseclasses/transform_filter.h"
#include "multimedia/dshowflt/h265/transcoder/deferred_errors.h"

class CDeferredErrorFilter : public CTransformFilter {
public:
    CDeferredErrorFilter(const TCHAR* name, IUnknown* outer, REFCLSID clsid);

    // Stores the downstream filter's result: E_ABORTED_BY_DOWNSTREAM_FILTER for a
    // nonzero hr, else 0.
    virtual HRESULT SetError(HRESULT hr);
    // Stores this filter's failure: E_ABORTED_BY_THIS_FILTER for a nonzero hr, else 0.
    virtual HRESULT SetAbortError(HRESULT hr);
    // Clears both stored errors and answers the one stored: a downstream result as
    // it is, an own failure after NotifyGraphOfError. Nothing stored: hr.
    virtual HRESULT OnError(HRESULT hr);
    // Marks the input pin with a run-time error, tells the graph (the base part
    // below) and delivers end of stream downstream. Answers hr.
    virtual HRESULT NotifyGraphOfError(HRESULT hr);
    void ClearErrors();
    void EnableGraphErrorNotification(BOOL enable);

    // Receive's outcome judged by OnError: a failed Transform is stored as this filter's
    // error, a delivery's result as the downstream filter's.
    HRESULT ReceiveResult(HRESULT transformed, HRESULT delivered) override;
    // A new segment starts with no stored error.
    HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    HRESULT StartStreaming() override;

protected:
    // The output pin stores the downstream filter's errors.
    CTransformOutputPin* NewOutputPin(HRESULT* phr) override;

    // The base-filter part of NotifyGraphOfError: when notification is on, a trace
    // line and EC_ERRORABORT (hr, 0) to the graph's event sink. Answers hr.
    HRESULT NotifyGraphOfFilterError(HRESULT hr);

    CDeferredErrors m_errors;
    BOOL m_bNotifyGraphOfError = TRUE;
};
