// The sysop's status line on rows 24 and 25.
#pragma once

// Keep: the rows are written over; Clear: blanked first.
enum class StatusRows { Keep, Clear };
void DrawStatusLine(StatusRows rows);
// The line shows the sysop keys' help instead of the caller.
extern bool& StatusHelpShown;
