// The one builder of ANSI pictures: colour runs of cells or of the
// bulletin's own sequences, and the cursor moves between them.
#include <string>

#include "door/output.h"
#include "screens/screens.h"

AnsiPicture& AnsiPicture::Put(const Cells& cells, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && i < cells.size(); ++i) {
        if (cells[i].Attr != attr_) {
            bytes_ += AnsiColorSequence(cells[i].Attr);
            attr_ = cells[i].Attr;
        }
        bytes_ += static_cast<char>(cells[i].Ch);
    }
    return *this;
}

AnsiPicture& AnsiPicture::Sgr(std::string_view params, std::string_view text) {
    bytes_ += "\x1b[";
    bytes_ += params;
    bytes_ += 'm';
    bytes_ += text;
    attr_ = -1;
    return *this;
}

AnsiPicture& AnsiPicture::Text(std::string_view text) {
    bytes_ += text;
    return *this;
}

AnsiPicture& AnsiPicture::Forward(int columns) {
    if (columns > 0) bytes_ += "\x1b[" + std::to_string(columns) + "C";
    return *this;
}

AnsiPicture& AnsiPicture::Back(int columns) {
    bytes_ += "\x1b[" + std::to_string(columns) + "D";
    return *this;
}

AnsiPicture& AnsiPicture::Up() {
    bytes_ += "\x1b[A";
    return *this;
}

AnsiPicture& AnsiPicture::LineEnd() {
    bytes_ += "\r\n";
    return *this;
}
