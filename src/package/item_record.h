#pragma once

// ItemRecord holds one item as the data package needs it: every field read from the platform's
// item answer and rewritten into the form 淘宝助理 imports (entities decoded, CSV-breaking
// characters replaced, status codes mapped, SKUs folded, price and stock rules applied). A plain
// value record owned by the worker that fills it.

#include <string>

namespace corvane {

// Field names are the answer's element names. Every field that the package row encloses in
// double quotes carries the answer's own double quotes doubled, so no answer can shift the
// row's columns.
struct ItemRecord {
  std::string title;
  std::string cid;
  std::string seller_cids;
  std::string state;
  std::string city;
  std::string price;
  std::string num;
  std::string features;
  std::string item_size;
  std::string item_weight;
  std::string food_security;
  std::string valid_thru;
  std::string freight_payer;
  std::string ems_fee;
  std::string express_fee;
  std::string post_fee;
  std::string list_time;
  std::string props;
  std::string modified;
  std::string approve_status;
  std::string has_warranty;
  std::string sku_props;
  std::string input_pids;
  std::string input_str;
  std::string outer_id;
  std::string property_alias;
  std::string desc;
  std::string wireless_desc;
  std::string num_iid;      // the list entry's ID, not the answer's
  std::string PictureList;  // built by the main and property picture stage
};

}  // namespace corvane
