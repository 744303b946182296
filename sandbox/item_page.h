#pragma once

// The marketplace's and the mall's item pages as the simulator serves them: small GBK HTML pages
// that carry the item's title in <title> and its number the way the real pages do, so that
// single-item addresses and the links in data packages lead somewhere. The number stands in one
// of three forms: itemId:"N", in the page script (marketplace pages), itemId:'N', with the title
// tag written "<title >" (marketplace numbers ending in 3), or in the hidden form field item_id
// (mall pages).

#include <string>

#include "sandbox/item_generator.h"

namespace corvane::sandbox {

// The GBK bytes of the item page; `mall` picks the mall's page (its title suffix and markup).
std::string RenderItemPage(const GeneratedItem& item, bool mall);

}  // namespace corvane::sandbox
