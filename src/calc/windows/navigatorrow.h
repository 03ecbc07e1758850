#pragma once
// A row of record-navigation tool buttons for the windows below the plant window, which
// cannot use its Navigator: first, prior, next, last, insert, delete, edit, post, refresh.

#include <QList>

#include <functional>

class QToolButton;
class QWidget;

namespace qv {

enum class NavKind { First, Prior, Next, Last, Insert, Delete, Edit, Post, Refresh };

// Lays the buttons out in host in the given order (each named "nav" + its kind, with an icon
// and a tip) and calls clicked with a button's position in kinds. Returns the buttons.
QList<QToolButton*> AddNavigatorRow(QWidget* host, const QList<NavKind>& kinds, std::function<void(int)> clicked);

}  // namespace qv
