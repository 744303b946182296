#pragma once

// The description picture stage of the copy job: finds the picture addresses in an item's two
// descriptions, downloads each picture into a folder named after the item's title and points the
// descriptions at the local copies. Called by a copy-job worker on its own thread; it keeps no
// state between calls.

#include <memory>

#include "copyjob/picture_queue.h"
#include "copyjob/picture_stage.h"
#include "package/item_record.h"
#include "settings/settings.h"
#include "text/regex_matcher.h"

namespace corvane {

class DescriptionPictures;

// The description pictures of one item as steps of its picture queue; holds what the steps
// share, so it must outlive the queue's Run. Worker thread only; the matcher is used as the
// queue reaches each pass.
class DescriptionPictureStage {
 public:
  DescriptionPictureStage(const PictureStageContext& context, const Settings& settings,
                          RegexMatcher& matcher, ItemRecord* record);
  ~DescriptionPictureStage();
  DescriptionPictureStage(const DescriptionPictureStage&) = delete;
  DescriptionPictureStage& operator=(const DescriptionPictureStage&) = delete;

  // Adds the three passes to the queue; desc and wireless_desc are rewritten as they finish.
  void Plan(PictureQueue& queue);

 private:
  std::unique_ptr<DescriptionPictures> impl_;
};

// Description picture localisation, on its own queue; runs only when settings.DescPictureMode > 0
// (the caller checks). Returns false when stopped at a safe point.
bool LocaliseDescriptionPictures(const PictureStageContext& context, const Settings& settings,
                                 RegexMatcher& matcher, ItemRecord* record);

}  // namespace corvane
