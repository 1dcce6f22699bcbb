// Renders one SVG picture into PNG files at given scales of its nominal size.
//
//   quorb-svg-render INPUT.svg SCALE OUTPUT.png [SCALE OUTPUT.png ...]
//
// The SVG's width and height (plain numbers, one unit per design point) are its nominal size; a
// picture rendered at scale s is round(width * s) x round(height * s) pixels. Any message librsvg
// gives about the file (a parse error, an invalid attribute value, an unresolved reference) fails
// the run, so a broken picture breaks the build instead of drawing wrong.
#include <librsvg/rsvg.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// librsvg reports recoverable problems on standard output when RSVG_LOG is set, and some through
// GLib's logging. Both are gathered while the file is loaded and drawn.
std::string g_glib_messages;

void glibLog(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    // GLib's own debug and info chatter (module loading) says nothing about the picture.
    if (!(level &
          (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE)))
        return;
    g_glib_messages +=
        std::string(domain ? domain : "glib") + ": " + (message ? message : "") + "\n";
}

class OutputCapture {
public:
    explicit OutputCapture(int fd) : m_fd(fd) {
        std::fflush(stdout);
        std::fflush(stderr);
        m_file = std::tmpfile();
        m_saved = dup(m_fd);
        if (m_file && m_saved >= 0) dup2(fileno(m_file), m_fd);
    }
    ~OutputCapture() { restore(); }
    std::string restore() {
        std::string text;
        if (m_saved < 0) return text;
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(m_saved, m_fd);
        close(m_saved);
        m_saved = -1;
        if (m_file) {
            std::rewind(m_file);
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0) text.append(buffer, n);
            std::fclose(m_file);
            m_file = nullptr;
        }
        return text;
    }

private:
    int m_fd;
    FILE* m_file = nullptr;
    int m_saved = -1;
};

// With RSVG_LOG set, librsvg also logs the base address of the file and how long each filter
// primitive took, as "(rendered filter primitive NAME in\n    T seconds)". Those lines are dropped;
// everything else it logs is a problem with the file.
std::string withoutNotes(const std::string& text) {
    std::string log;
    size_t from = 0;
    while (from < text.size()) {
        size_t eol = text.find('\n', from);
        size_t next = eol == std::string::npos ? text.size() : eol + 1;
        if (text.compare(from, 17, "setting base_uri ") != 0) log.append(text, from, next - from);
        from = next;
    }
    static const std::string start = "(rendered filter primitive ";
    static const std::string end = "seconds)";
    std::string out;
    size_t pos = 0;
    while (pos < log.size()) {
        size_t at = log.find(start, pos);
        if (at == std::string::npos) {
            out.append(log, pos, std::string::npos);
            break;
        }
        out.append(log, pos, at - pos);
        size_t stop = log.find(end, at);
        if (stop == std::string::npos) {
            out.append(log, at, std::string::npos);
            break;
        }
        pos = stop + end.size();
        if (pos < log.size() && log[pos] == '\n') ++pos;
    }
    if (out.find_first_not_of(" \t\r\n") == std::string::npos) out.clear();
    return out;
}

bool nominalSize(RsvgHandle* handle, double& width, double& height, std::string& why) {
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength w{}, h{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &w, &hasHeight, &h, &hasViewBox,
                                         &viewBox);
    if (!hasWidth || !hasHeight || !hasViewBox) {
        why = "the svg element needs width, height and viewBox";
        return false;
    }
    if (w.unit != RSVG_UNIT_PX || h.unit != RSVG_UNIT_PX) {
        why = "width and height must be plain numbers (design points)";
        return false;
    }
    width = w.length;
    height = h.length;
    if (!(width > 0 && height > 0)) {
        why = "width and height must be positive";
        return false;
    }
    return true;
}

bool renderAt(RsvgHandle* handle, double width, double height, double scale, const char* output,
              std::string& why) {
    const int pw = std::max(1, static_cast<int>(std::lround(width * scale)));
    const int ph = std::max(1, static_cast<int>(std::lround(height * scale)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* cr = cairo_create(surface);
    // Stretch to the whole pixel grid so that rounding never leaves an empty row or column.
    cairo_scale(cr, pw / width, ph / height);
    RsvgRectangle viewport{0, 0, width, height};
    GError* error = nullptr;
    bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
    if (!ok) why = std::string("render failed: ") + (error ? error->message : "unknown error");
    if (error) g_error_free(error);
    cairo_destroy(cr);
    if (ok) {
        cairo_surface_flush(surface);
        if (cairo_surface_write_to_png(surface, output) != CAIRO_STATUS_SUCCESS) {
            why = std::string("cannot write ") + output;
            ok = false;
        }
    }
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || (argc - 2) % 2 != 0) {
        std::fprintf(stderr, "usage: %s INPUT.svg SCALE OUTPUT.png [SCALE OUTPUT.png ...]\n",
                     argv[0]);
        return 2;
    }
    setenv("RSVG_LOG", "1", 1);
    g_log_set_default_handler(glibLog, nullptr);

    const char* input = argv[1];
    std::string why;
    bool ok = true;
    std::string logged;
    {
        OutputCapture captureOut(STDOUT_FILENO);
        OutputCapture captureErr(STDERR_FILENO);
        GError* error = nullptr;
        RsvgHandle* handle = rsvg_handle_new_from_file(input, &error);
        if (!handle) {
            why = std::string("cannot load: ") + (error ? error->message : "unknown error");
            ok = false;
        }
        if (error) g_error_free(error);
        double width = 0, height = 0;
        if (ok) ok = nominalSize(handle, width, height, why);
        for (int i = 2; ok && i + 1 < argc; i += 2) {
            char* end = nullptr;
            const double scale = std::strtod(argv[i], &end);
            if (!end || *end || !(scale > 0)) {
                why = std::string("bad scale ") + argv[i];
                ok = false;
                break;
            }
            ok = renderAt(handle, width, height, scale, argv[i + 1], why);
        }
        if (handle) g_object_unref(handle);
        logged = withoutNotes(captureErr.restore() + captureOut.restore());
    }
    logged += g_glib_messages;
    if (ok && !logged.empty()) {
        why = "librsvg reported:\n" + logged;
        ok = false;
    }
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", input, why.c_str());
        for (int i = 3; i < argc; i += 2) std::remove(argv[i]);
        return 1;
    }
    return 0;
}
