// The "Vertex Shader" and "Pixel Shader" pages' reader of compiler messages.
//
// The messages are the compiler's raw bytes, each byte one character. A line
// ends after a line feed, at a NUL byte or at the last byte, and keeps the
// line feed that ends it (a NUL ends the text of the line). A line that
// starts with NUL gives no row. The cells split at the first and the second
// ':' ("position", "type", "description"); a line without ':' is one cell,
// a line with one ':' two. A line of 2048 characters or more is cut at 2047
// and the rest of it dropped, so no row holds more than 2047 characters.
// Main thread only; no state.
#pragma once

#include <string>
#include <vector>

enum : unsigned long
{
    ShaderMessageMaxLine = 2047,       // the most characters a message line keeps
    ShaderErrorColor = 0xFBEBEB,       // rows whose type begins with " error"
    ShaderWarningColor = 0xFBF6EB,     // rows whose type begins with " warning"
    ShaderPixelMessagesSkip = 2,       // the pixel shader's messages are read from their third byte
};

// The slots of CPluginSystem::lpShaderControls, in the shell's order.
enum : unsigned long
{
    ShaderControl_VertexHlsl = 0,
    ShaderControl_VertexAsm = 1,
    ShaderControl_PixelHlsl = 2,
    ShaderControl_PixelAsm = 3,
    ShaderControl_PixelDebug = 4,
    ShaderControl_VertexDebug = 5,
};

struct SShaderMessageRow
{
    std::vector<std::wstring> kCells; // one, two or three cells
    unsigned long dwColor = 0;        // 0: the grid's stripes
};

// The rows of dwSize bytes of compiler messages (none for null or 0 bytes).
std::vector<SShaderMessageRow> SplitShaderMessages(const unsigned char* lpBytes, unsigned long dwSize);
