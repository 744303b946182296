#pragma once

// The description picture stage of the copy job: finds the picture addresses in an item's two
// descriptions, downloads each picture into a folder named after the item's title and points the
// descriptions at the local copies. Called by a copy-job worker on its own thread; it keeps no
// state between calls.

#include "copyjob/picture_stage.h"
#include "package/item_record.h"
#include "settings/settings.h"
#include "text/regex_matcher.h"

namespace corvane {

// Description picture localisation; runs only when settings.DescPictureMode > 0 (the caller
// checks). Returns false when stopped at a safe point.
bool LocaliseDescriptionPictures(const PictureStageContext& context, const Settings& settings,
                                 RegexMatcher& matcher, ItemRecord* record);

}  // namespace corvane
