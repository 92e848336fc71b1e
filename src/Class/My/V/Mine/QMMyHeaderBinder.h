#pragma once

class QMMyHeaderView;
class QObject;

// The login session drawn on the user header of the My tab and of the channel home, through the
// session's own change signals. Each change's text is decided at once and the header changes on
// the next turn of the event loop, in the order of the assignments; nothing more is drawn once the
// context is gone, and a screen that is not on top keeps following the session.
namespace QMMyHeaderBinder {

// What the header's third and fourth balances show: the player's points and experience (with the
// channel button for a channel account), or the channel's total earnings and orders.
enum class Figures { Player, Channel };

void bind(QMMyHeaderView *header, QObject *context, Figures figures);
// Each field the header shows is assigned its own value again, in order, so every observer of
// those fields hears it and the header is drawn anew from the session.
void redraw(Figures figures);

} // namespace QMMyHeaderBinder
