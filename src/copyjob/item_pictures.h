#pragma once

// The main and property picture stage of the copy job: downloads an item's main pictures and its
// property pictures into .tbi files and builds the item's picture list. Called by a copy-job
// worker on its own thread; it keeps no state between calls.

#include <memory>

#include "copyjob/picture_queue.h"
#include "copyjob/picture_stage.h"
#include "package/item_record.h"
#include "text/xml_path.h"

namespace corvane {

class ItemPictures;

// The main and property pictures of one item as steps of its picture queue; holds what the
// steps share, so it must outlive the queue's Run. Worker thread only.
class ItemPictureStage {
 public:
  ItemPictureStage(const PictureStageContext& context, const ItemRecord& record);
  ~ItemPictureStage();
  ItemPictureStage(const ItemPictureStage&) = delete;
  ItemPictureStage& operator=(const ItemPictureStage&) = delete;

  // Adds the main pictures, then the property pictures, to the queue; record->PictureList names
  // each picture as it is stored (arguments as for DownloadItemPictures). A picture that brings
  // no picture (PictureDownloadFailure) or cannot be written leaves no file and no entry.
  void Plan(PictureQueue& queue, const XmlPath& xml, int package_layout, bool layout4_selected,
            ItemRecord* record);

 private:
  std::unique_ptr<ItemPictures> impl_;
};

// Main then property pictures, on their own queue; builds record->PictureList. package_layout =
// Settings::PackageLayout as read now; layout4_selected = SettingsPage::layout4_selected as read
// now. Returns false when stopped at a safe point.
bool DownloadItemPictures(const PictureStageContext& context, const XmlPath& xml,
                          int package_layout, bool layout4_selected, ItemRecord* record);

}  // namespace corvane
