#pragma once

#include <QList>
#include <functional>

// What a list manager reports to its screen. A paged list manager offers a first page (page 0,
// sent without a `page` key) and further pages; its success callback gets the state, the records,
// the answer's `totalpage` and the next page (the requested page + 1).
inline constexpr int kQMListStateEmpty = 1; // `totalpage` 0: no records, 0, 0
inline constexpr int kQMListStateData = 2;
// The most pages a list is taken to have: a larger `totalpage` reads as this many.
inline constexpr int kQMListMaximumPages = 1000000;

template<typename T>
using QMListSuccessBlock = std::function<void(int state, const QList<T> &records, int totalPage, int nextPage)>;
