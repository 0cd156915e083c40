// GL feedback for tests: what a piece of drawing code hands to the
// rasteriser (line strips and polygons with their window coordinates and
// colours), read back exactly instead of from pixels. Call with a GL
// context current (inside a panel's paint).
#pragma once

#include <functional>
#include <vector>

#include <GL/gl.h>

namespace guitest {

struct FeedbackVertex {
    float x, y;  // window coordinates
    float rgba[4];
};

struct Feedback {
    // Connected line strips, as drawn (a new strip starts at every break).
    std::vector<std::vector<FeedbackVertex>> strips;
    std::vector<std::vector<FeedbackVertex>> polygons;
};

// Runs `draw` in feedback mode and collects its primitives.
inline Feedback CollectFeedback(const std::function<void()>& draw, int bufferFloats = 1 << 18)
{
    std::vector<GLfloat> buffer(static_cast<std::size_t>(bufferFloats));
    glFeedbackBuffer(bufferFloats, GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint n = glRenderMode(GL_RENDER);
    Feedback fb;
    auto vertex = [&](GLint& i) {
        FeedbackVertex v{
            buffer[i], buffer[i + 1], {buffer[i + 3], buffer[i + 4], buffer[i + 5], buffer[i + 6]}};
        i += 7;
        return v;
    };
    for (GLint i = 0; i < n;) {
        const auto token = static_cast<GLint>(buffer[i++]);
        if (token == GL_LINE_RESET_TOKEN || token == GL_LINE_TOKEN) {
            const FeedbackVertex a = vertex(i);
            const FeedbackVertex b = vertex(i);
            // Not every implementation resets at a new glBegin: a segment
            // that does not start where the last one ended starts a strip.
            const bool joins =
                !fb.strips.empty() && fb.strips.back().back().x == a.x && fb.strips.back().back().y == a.y;
            if (token == GL_LINE_RESET_TOKEN || !joins)
                fb.strips.push_back({a});
            fb.strips.back().push_back(b);
        } else if (token == GL_POLYGON_TOKEN) {
            const auto count = static_cast<GLint>(buffer[i++]);
            std::vector<FeedbackVertex> poly;
            for (GLint k = 0; k < count; ++k)
                poly.push_back(vertex(i));
            fb.polygons.push_back(std::move(poly));
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
                   token == GL_COPY_PIXEL_TOKEN) {
            vertex(i);
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            ++i;
        } else {
            break;
        }
    }
    return fb;
}

}  // namespace guitest
