/*
 * Keeps each dataset on its connection's list for its lifetime, so a disconnect reaches it.
 */
#include "AdsDataSet.h"

#include "AdsConnection.h"

#include <algorithm>

TAdsDataSet::TAdsDataSet(TAdsConnection& connection) : connection_(connection) {
    connection_.dataSets_.push_back(this);
}

TAdsDataSet::~TAdsDataSet() {
    std::erase(connection_.dataSets_, this);
}
