#include "h265conv/stream_record.h"

// The record builder arrives with the media-type code; until then the file carries an
// empty record and the parameter sets travel in the stream (hev1).
bool BuildStreamRecord(const std::string&, std::vector<uint8_t>* record, std::string*) {
    record->clear();
    return true;
}
