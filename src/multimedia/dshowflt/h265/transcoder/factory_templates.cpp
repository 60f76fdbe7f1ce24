// The module's two creatable classes: the filter and its About page.
#include "baseclasses/class_factory.h"

#include "about/about_properties.h"
#include "multimedia/dshowflt/h265/transcoder/filter_registration.h"
#include "multimedia/dshowflt/h265/transcoder/transcoder_clsids.h"
#include "multimedia/dshowflt/h265/transcoder/video_filter.h"

// The base classes find this table by its global name. The null fourth field means no init
// routine; a null fifth means no filter registration data, as for the property page.
CFactoryTemplate g_Templates[] = {
    {L"Vorn H265 Transcoder", &CLSID_H265Transcoder, CVideoFilter::CreateInstance, nullptr,
     &sudH265Transcoder},
    {L"About Vorn H265 Transcoder", &CLSID_H265TranscoderAbout, CAboutProperties::CreateInstance,
     nullptr, nullptr},
};

// Computed from the array, so it follows added entries.
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
