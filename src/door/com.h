// The serial port driver: the caller's line. On Linux the line is a
// device (serial port, telnet socket or standard input and output); the
// driver keeps the receive ring and the flow control over it.
#pragma once
#include <cstdint>
#include <string_view>

namespace platform {
class LineDevice;
}

struct ComDriverState {
    bool PortOpen = false;
    uint8_t RxRing[1024] = {};
    uint16_t RxHead = 0;
    uint16_t RxTail = 0;
    bool CtsFlow = true;
    bool XonXoffFlow = true;
    bool XoffReceived = false;
};

extern ComDriverState& Com;

// Opens port 1 to 4 on the attached device (another number, or a port
// already open, is ignored) with an empty receive ring.
void ComOpen(int16_t port);
// Closes the port and the device under it.
void ComClose();
// Sets an open port's rate as a PC's serial port would run it: 115200
// divided by the whole divisor of 115200 / rate (16800 runs at 19200). A
// rate of 0, or one beyond 115200, leaves the rate as it is.
void ComSetRate(int32_t rate);
bool ComByteReady();
uint16_t ComReadByte();
// The next byte of the ring without taking it; -1 when the ring is empty.
int ComPeekByte();
bool ComCarrier();
// Sends a text with flow control (CTS, XON/XOFF) in as few writes as it
// allows: pieces of at most 256 bytes, the caller's input looked at for an
// XOFF before each. A character the line takes nothing of for the give-up
// time (about two minutes) is dropped.
void ComSendText(std::string_view text);
// Drains the device into the ring without blocking (XON and XOFF taken
// out; a full ring drops the newest byte).
void ComPoll();
// Descriptor to wait on for the caller's bytes, or -1 (no line, or the
// line is gone: a hung-up line is not waited on).
int ComWaitFd();
// How often a wait has to look at carrier (ComCarrier): -1 when a hang-up
// wakes a wait on ComWaitFd by itself, else the interval in ms.
int ComCarrierWatchMs();

// The caller's character set. Code page 437 goes out as it is. For a
// terminal that speaks UTF-8, every byte of 128 and above the door sends
// goes out as the UTF-8 of its code page 437 glyph (ANSI sequences and
// ASCII as they are), and what the caller types is decoded back to code
// page 437: a character code page 437 does not have, or a broken
// sequence, becomes a blank. The door itself only ever sees code page 437.
enum class CallerCharset { Cp437, Utf8 };
void ComSetCharset(CallerCharset charset);
CallerCharset ComCharset();

// The device under the line; the door layer picks it at start-up, tests
// install a fake one. The driver does not own it.
void ComAttachDevice(platform::LineDevice* device);
platform::LineDevice* ComDevice();
void ComReset();
