// The naming tables of result codes: HRESULTs and Windows Sockets errors.
#pragma once

#include "trace/code_name.h"

extern const CodeName kHResultNames[];
extern const int kHResultNameCount;

extern const CodeName kWinsockNames[];
extern const int kWinsockNameCount;
