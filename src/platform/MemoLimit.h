#pragma once

class QPlainTextEdit;

// The typing limit of a memo: at most `maxLength` characters typed. What goes
// beyond is taken back at the cursor; a longer text that was there before the
// edit (`lengthBefore`) is shown whole and only kept from growing. `changing`
// is held true while the memo is changed here, so that its change handler can
// tell this edit from the user's. Returns the memo's length afterwards.
int limitTyping(QPlainTextEdit* memo, int lengthBefore, int maxLength, bool& changing);
