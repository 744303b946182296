#pragma once

// The main and property picture stage of the copy job: downloads an item's main pictures and its
// property pictures into .tbi files and builds the item's picture list. Called by a copy-job
// worker on its own thread; it keeps no state between calls.

#include "copyjob/picture_stage.h"
#include "package/item_record.h"
#include "text/xml_path.h"

namespace corvane {

// Main then property pictures; builds record->PictureList. package_layout = Settings::PackageLayout
// as read now; layout4_selected = SettingsPage::layout4_selected as read now.
// Returns false when stopped at a safe point.
bool DownloadItemPictures(const PictureStageContext& context, const XmlPath& xml,
                          int package_layout, bool layout4_selected, ItemRecord* record);

}  // namespace corvane
