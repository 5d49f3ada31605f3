// The code page 437 characters the screens draw with: the block pieces,
// the single-line box and the marks.
#pragma once

namespace cp437 {
constexpr char FullBlock = '\xDB';   // █
constexpr char LowerHalf = '\xDC';   // ▄
constexpr char UpperHalf = '\xDF';   // ▀
constexpr char LeftHalf = '\xDD';    // ▌
constexpr char RightHalf = '\xDE';   // ▐
constexpr char Cross = '\xCE';       // ╬
constexpr char Horizontal = '\xC4';  // ─
constexpr char Vertical = '\xB3';    // │
constexpr char TopLeft = '\xDA';     // ┌
constexpr char TopRight = '\xBF';    // ┐
constexpr char BottomLeft = '\xC0';  // └
constexpr char BottomRight = '\xD9'; // ┘
constexpr char TeeRight = '\xC3';    // ├
constexpr char TeeLeft = '\xB4';     // ┤
constexpr char Pip = '\xFE';         // ■
constexpr char Chevron = '\xAF';     // »
} // namespace cp437
