// CDeferredErrors: the two stored errors of the deferred-error filter and of its output
// pin. An error is stored first and judged once, at the end of the operation: a
// downstream result goes back as it is, an own failure aborts the graph.
#pragma once

#include "platform/vt_platform.h"

// The markers SetError and SetAbortError answer for a stored error; the judgement swaps
// them for the stored code, so neither leaves Receive.
constexpr HRESULT E_ABORTED_BY_THIS_FILTER = static_cast<HRESULT>(0xFEDCBA97);
constexpr HRESULT E_ABORTED_BY_DOWNSTREAM_FILTER = static_cast<HRESULT>(0xFEDCBA98);

class CDeferredErrors {
public:
    // Stores the downstream filter's result: E_ABORTED_BY_DOWNSTREAM_FILTER for a
    // nonzero hr, else 0.
    HRESULT SetError(HRESULT hr) {
        m_hrError = hr;
        return hr != S_OK ? E_ABORTED_BY_DOWNSTREAM_FILTER : S_OK;
    }
    // Stores this filter's failure: E_ABORTED_BY_THIS_FILTER for a nonzero hr, else 0.
    HRESULT SetAbortError(HRESULT hr) {
        m_hrAbortError = hr;
        return hr != S_OK ? E_ABORTED_BY_THIS_FILTER : S_OK;
    }
    void Clear() {
        m_hrError = S_OK;
        m_hrAbortError = S_OK;
    }
    // Clears both and answers the one stored: a downstream result as it is, an own
    // failure after abort(failure). Nothing stored: hr.
    template <typename Abort>
    HRESULT Judge(HRESULT hr, Abort abort) {
        const HRESULT error = m_hrError;
        const HRESULT abortError = m_hrAbortError;
        Clear();
        if (error != S_OK)
            return error;
        if (abortError != S_OK) {
            abort(abortError);
            return abortError;
        }
        return hr;
    }

    HRESULT Error() const { return m_hrError; }
    HRESULT AbortError() const { return m_hrAbortError; }

private:
    HRESULT m_hrError = S_OK;       // the downstream filter's
    HRESULT m_hrAbortError = S_OK;  // this filter's, which aborts the graph
};
