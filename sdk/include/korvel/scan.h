/// @file
/// The whole scanning API: sources, options, scans, pages and writers.
#pragma once

#include "korvel/errors.h"
#include "korvel/options.h"
#include "korvel/page.h"
#include "korvel/page_stream.h"
#include "korvel/scan_job.h"
#include "korvel/sources.h"
#include "korvel/version.h"
#include "korvel/writers.h"
