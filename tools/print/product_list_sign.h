#pragma once
// A product list of tavomire-mkdb (code,description,price, the price in
// cents) given to tavomire-print as a list of labels: its header, or a third
// field that can only be a price, would otherwise be read as a text line and
// a count (BRASS HINGE x195). Both of tavomire-print's list readers refuse
// such a list with one message and read no further.
#include <string>
#include <vector>

namespace tav::print {

// What shows the line to be one of a product list ("the header
// code,description,price", "the price "1995" in the third field"); empty
// when nothing does. A header counts only as the first line.
std::string productListSign(const std::vector<std::string>& fields, bool firstLine);

// The same for a line of a delivery list (code,count,size), where a text in
// the second field followed by digits is a description and a price.
std::string deliveryProductListSign(const std::vector<std::string>& fields);

// The message for a list so recognised.
std::string productListMessage(const std::string& sign);

}  // namespace tav::print
