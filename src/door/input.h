// Key input with the time, inactivity and carrier limits; the timed wait
// for a caller's byte; the terminal probes; the exit procedure.
#pragma once
#include <cstdint>
#include <string_view>

uint8_t DoorReadKey();
uint8_t ReadLocalKey();
int WaitRemoteByte(int seconds);
// The game's pauses and animations: waits ms milliseconds, watching a
// remote caller's carrier at least four times a second. A hang-up cuts the
// wait short; the next key request then ends the visit as on any loss of
// carrier, after what the game was settling is written.
void DoorDelay(uint32_t ms);
// A wait of up to ms milliseconds while the door is busy with something
// other than a key (another node's lock): what the caller types is kept
// for the next key read, a sysop key on the console acts, and a hang-up,
// the sysop's F9 or a termination signal ends the visit as at a prompt.
// Returns early when something arrived.
void DoorBusyWait(uint32_t ms);
bool DetectAnsi();
// The caller's character set as the sysop sets it (PIPSTACK_CHARSET):
// "cp437" or nothing, "utf8" (or "utf-8"), "auto", in any letter case.
// False for any other text.
enum class CharsetSetting { Cp437, Utf8, Auto };
bool ParseCharsetSetting(std::string_view text, CharsetSetting& setting);
// True when the remote caller's terminal speaks UTF-8: asked for the cursor
// position before and after a two-byte UTF-8 character, it moved one
// column, where a single-byte terminal moves two. The character is erased
// again. No answer within the wait of DetectAnsi, an unclear one, or a
// local caller: false. The line is set to code page 437 for the question.
bool DetectUtf8Terminal();
void DoorExit();

// What an extended key typed at the sysop's console does: the sysop keys
// (SysopCommand), which sit above the key input and are installed by the
// start-up and by ResetDoorState. Until then such a key does nothing.
using SysopKeyAction = void (*)(uint8_t code);
void InstallSysopKeys(SysopKeyAction action);
