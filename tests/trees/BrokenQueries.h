#pragma once

#include "dmLedgrove.h"

#include <QStringList>

#include <utility>
#include <vector>

// While it lives, every run of the tree queries fails: a test that still passes ran none.
class TBrokenQueries {
public:
    explicit TBrokenQueries(TCorvaModule& module) {
        for (TAdsQuery* query : {&module.qryProjects, &module.qryTasks, &module.qryContacts}) {
            saved_.emplace_back(query, query->SQL());
            query->SetSQL({QStringLiteral("SELECT * FROM NoSuchTable")});
        }
    }
    ~TBrokenQueries() {
        for (auto& [query, sql] : saved_)
            query->SetSQL(sql);
    }
    TBrokenQueries(const TBrokenQueries&) = delete;
    TBrokenQueries& operator=(const TBrokenQueries&) = delete;

private:
    std::vector<std::pair<TAdsQuery*, QStringList>> saved_;
};
