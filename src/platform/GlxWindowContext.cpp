// Window back end of the GL context layer: GLX on the host's X11 window.

#include "platform/GlxWindowContext.h"

#include <GL/glx.h>
#include <GL/glxext.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "platform/GLContextHelper.h"

namespace OrvalisSDK {
namespace Platform {

namespace {

// Xlib's default error handler ends the process; a window id from the host
// that is already gone must instead make the call fail. The handler is
// process-wide, so traps are serialised and the previous handler restored.
std::mutex g_trapMutex;
// Code of the latest trapped X error, 0 for none. It belongs to whichever trap holds g_trapMutex.
int g_trappedError = 0;

// Called by Xlib while it reads from the connection. A later error overwrites an earlier one,
// which is enough because Failed only asks whether there was one.
int RecordError(Display*, XErrorEvent* event)
{
    g_trappedError = event->error_code;
    return 0;
}

// Catches X errors for the length of a scope. The mutex is not recursive, so a thread must not
// open a second trap while it holds one; callers of ReadWindow, which opens its own, have to call
// it outside any other trap.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display) : m_display(display), m_lock(g_trapMutex)
    {
        // X reports errors some time after the request. This round trip delivers those of earlier
        // requests to the previous handler, so they are not counted against this scope.
        XSync(m_display, False);
        g_trappedError = 0;
        m_previous = XSetErrorHandler(RecordError);
    }
    ~XErrorTrap()
    {
        // Late errors of this scope must arrive while RecordError is still installed, or the
        // previous handler would get them. The lock is a member and is released after this body,
        // so the next trap sees the restored handler.
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    // True when an error arrived so far (the pending requests are flushed first).
    bool Failed()
    {
        // The recorded error is not cleared by asking: once a trap has failed, it stays failed
        // until its scope ends.
        XSync(m_display, False);
        return g_trappedError != 0;
    }

private:
    Display* m_display;
    std::lock_guard<std::mutex> m_lock;
    int (*m_previous)(Display*, XErrorEvent*) = nullptr;
};

bool HasExtension(Display* display, int screen, const char* name)
{
    const char* list = glXQueryExtensionsString(display, screen);
    if (list == nullptr)
        return false;
    const size_t length = std::strlen(name);
    // Only whole words count. Looking for GLX_EXT_swap_control in a list that has
    // GLX_EXT_swap_control_tear finds a hit followed by '_', rejects it and searches on behind it.
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

bool ReadWindow(Display* display, Window window, XWindowAttributes& attributes)
{
    XErrorTrap trap(display);
    const Status ok = XGetWindowAttributes(display, window, &attributes);
    return ok != 0 && !trap.Failed();
}

// The first double-buffered window configuration with depth 24 and stencil 8
// and the samples asked for; a visual of the host window's depth is preferred
// so the host's own drawing of its window keeps our pixels.
bool ChooseFBConfig(Display* display, int screen, int depth, int32_t samples, GLXFBConfig& chosen,
                    int32_t& granted)
{
    // Room for the list at its longest: ten pairs, two multisample pairs and the terminator take
    // 20 + 4 + 1 = 25 entries.
    int attribs[32];
    int i = 0;
    for (int pair : {GLX_X_RENDERABLE,  True,
                     GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                     GLX_RENDER_TYPE,   GLX_RGBA_BIT,
                     GLX_X_VISUAL_TYPE, GLX_TRUE_COLOR,
                     GLX_RED_SIZE,      8,
                     GLX_GREEN_SIZE,    8,
                     GLX_BLUE_SIZE,     8,
                     GLX_DEPTH_SIZE,    24,
                     GLX_STENCIL_SIZE,  8,
                     GLX_DOUBLEBUFFER,  True})
        attribs[i++] = pair;
    // Requests of 0 and 1 leave the multisample entries out altogether, so both ask for the same
    // configurations.
    if (samples >= 2) {
        for (int pair : {GLX_SAMPLE_BUFFERS, 1, GLX_SAMPLES, static_cast<int>(samples)})
            attribs[i++] = pair;
    }
    attribs[i] = None;

    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, attribs, &count);
    if (configs == nullptr || count <= 0) {
        if (configs != nullptr)
            XFree(configs);
        return false;
    }
    // The first configuration with a visual is the fall-back, and the first of the host's depth
    // replaces it and ends the search. With visual depths 32, 24, 24 and a host depth of 24, pick
    // goes from 0 to 1. It stays -1 when no configuration has a visual.
    int pick = -1;
    for (int c = 0; c < count; ++c) {
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[c]);
        if (visual == nullptr)
            continue;
        const bool sameDepth = visual->depth == depth;
        XFree(visual);
        if (pick < 0)
            pick = c;
        if (sameDepth) {
            pick = c;
            break;
        }
    }
    if (pick >= 0) {
        chosen = configs[pick];
        int value = 0;
        // GLX_SAMPLES in the request is a minimum, so the count is read back: asking for 4 may
        // yield a configuration with 8.
        glXGetFBConfigAttrib(display, chosen, GLX_SAMPLES, &value);
        granted = value;
    }
    // This frees the array only; the configuration copied into chosen stays usable.
    XFree(configs);
    return pick >= 0;
}

// Owns the display connection from the choice until CreateContext hands it to a context. If
// creation fails or is not tried, the destructor closes it.
class GlxWindowConfig final : public PlatformGLConfig {
public:
    GlxWindowConfig(Display* d, int screen, Window parent, GLXFBConfig c, int32_t s)
        : PlatformGLConfig(GLBackend::Window, s),
          m_display(d),
          m_screen(screen),
          m_parent(parent),
          m_config(c)
    {}
    ~GlxWindowConfig() override
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }

    PlatformGLContext* CreateContext(PlatformGLContext* share) override;

private:
    Display* m_display;  // handed to the context on success
    int m_screen;
    Window m_parent;
    GLXFBConfig m_config;
};

// Tries three extensions in turn and leaves the interval as it is when none is usable. Only the
// EXT call names a drawable; the other two act on the current context, so the new context must be
// current before this is called.
void SetSwapIntervalOne(Display* display, int screen, GLXDrawable drawable)
{
    if (HasExtension(display, screen, "GLX_EXT_swap_control")) {
        auto f = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        if (f != nullptr) {
            f(display, drawable, 1);
            return;
        }
    }
    if (HasExtension(display, screen, "GLX_MESA_swap_control")) {
        auto f = reinterpret_cast<PFNGLXSWAPINTERVALMESAPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
        if (f != nullptr) {
            f(1);
            return;
        }
    }
    if (HasExtension(display, screen, "GLX_SGI_swap_control")) {
        auto f = reinterpret_cast<PFNGLXSWAPINTERVALSGIPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalSGI")));
        if (f != nullptr)
            f(1);
    }
}

// Builds the GL context first and then the child window it draws into, undoing what exists when a
// step fails. The connection changes hands only after everything has succeeded, so each null
// return leaves it with the configuration.
PlatformGLContext* GlxWindowConfig::CreateContext(PlatformGLContext* share)
{
    XWindowAttributes parentAttributes;
    if (!ReadWindow(m_display, m_parent, parentAttributes))
        return nullptr;
    XVisualInfo* visual = glXGetVisualFromFBConfig(m_display, m_config);
    if (visual == nullptr)
        return nullptr;

    GLXContext shareContext = nullptr;
    // The cast relies on CreatePlatformGLContext having compared the back ends.
    if (share != nullptr)
        shareContext = static_cast<GLXContext>(static_cast<GlxWindowContext*>(share)->Handle());

    GLXContext context = nullptr;
    Window child = 0;
    Colormap colormap = 0;
    {
        // The block ends this trap before MakeCurrent below opens another on the same thread,
        // which would otherwise wait for itself.
        XErrorTrap trap(m_display);
        if (HasExtension(m_display, m_screen, "GLX_ARB_create_context")) {
            auto create = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
                glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
            // No version asked: the driver gives its highest compatibility profile.
            const int attribs[] = {None};
            if (create != nullptr)
                context = create(m_display, m_config, shareContext, True, attribs);
        }
        // Tried when the extension is absent or its function gave no context without raising an
        // error. After a trapped error it would be pointless, since the next test would discard
        // the result.
        if (context == nullptr && !trap.Failed())
            context = glXCreateNewContext(m_display, m_config, GLX_RGBA_TYPE, shareContext, True);
        if (trap.Failed() && context != nullptr) {
            glXDestroyContext(m_display, context);
            context = nullptr;
        }
        if (context != nullptr) {
            // The child's visual may differ from the host's, and X rejects a window whose
            // inherited colormap or border does not fit its visual. So it gets a colormap made for
            // its own visual and an explicit border pixel.
            colormap = XCreateColormap(m_display, parentAttributes.root, visual->visual, AllocNone);
            XSetWindowAttributes set;
            std::memset(&set, 0, sizeof set);
            set.colormap = colormap;
            set.border_pixel = 0;
            set.background_pixmap = None;  // no clearing between the host's exposure and our frame
            set.event_mask = 0;
            // X refuses a window of width or height 0.
            const unsigned width = static_cast<unsigned>(std::max(1, parentAttributes.width));
            const unsigned height = static_cast<unsigned>(std::max(1, parentAttributes.height));
            child =
                XCreateWindow(m_display, m_parent, 0, 0, width, height, 0, visual->depth, InputOutput,
                              visual->visual, CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &set);
            XMapWindow(m_display, child);
            // XCreateWindow returns an id before the server has accepted the request, so a nonzero
            // child proves nothing; only the trap's round trip does. The clean-up stays inside the
            // trap because destroying a window that was never made raises an error too.
            if (trap.Failed()) {
                if (child != 0)
                    XDestroyWindow(m_display, child);
                if (colormap != 0)
                    XFreeColormap(m_display, colormap);
                glXDestroyContext(m_display, context);
                context = nullptr;
            }
        }
    }
    XFree(visual);
    if (context == nullptr)
        return nullptr;

    auto* result = new GlxWindowContext(m_display, m_parent, child, colormap, context, samples);
    m_display = nullptr;  // the context owns the connection now
    // A failure here is not reported: the context is returned all the same, and
    // CreatePlatformGLContext tries to make it current again and deletes it if that fails.
    if (result->MakeCurrent())
        SetSwapIntervalOne(static_cast<Display*>(glXGetCurrentDisplay()), m_screen, child);
    return result;
}

}  // namespace

// Takes over the connection, child window, colormap and GL context; the parent window remains the
// host's.
GlxWindowContext::GlxWindowContext(void* display, uint64_t parent, uint64_t child, uint64_t colormap,
                                   void* context, int32_t samples)
    : PlatformGLContext(GLBackend::Window, samples),
      m_display(display),
      m_parent(parent),
      m_child(child),
      m_colormap(colormap),
      m_context(context)
{
    uint32_t w = 0, h = 0;
    // Called for its side effect: the host may have been resized since the child was created, and
    // this brings the child to the present size and records it.
    DrawableSize(w, h);
}

GlxWindowContext::~GlxWindowContext()
{
    m_exposureWatch.reset();  // before the child window it watches goes
    Display* d = static_cast<Display*>(m_display);
    // A GL context that is still current is not destroyed until it is released, so it is let go
    // first. This reaches only the calling thread.
    if (IsCurrent())
        ReleaseCurrent();
    glXDestroyContext(d, static_cast<GLXContext>(m_context));
    {
        // The host may already have destroyed its window, and our child with it.
        XErrorTrap trap(d);
        XDestroyWindow(d, static_cast<Window>(m_child));
        XFreeColormap(d, static_cast<Colormap>(m_colormap));
    }
    // The trap's destructor still syncs on d, so its block has to end before the connection is
    // closed.
    XCloseDisplay(d);
}

void GlxWindowContext::WatchExposures(std::function<void()> exposed)
{
    // Waits for the old watch's thread to end, so two watches never run together. For the same
    // reason this must not be called from inside the exposed callback.
    m_exposureWatch.reset();
    if (exposed)
        m_exposureWatch.reset(
            new ExposureWatch(DisplayString(static_cast<Display*>(m_display)), m_child, std::move(exposed)));
}

bool GlxWindowContext::MakeCurrent()
{
    Display* d = static_cast<Display*>(m_display);
    // The child disappears with the host's window, and GLX may report that as an X error rather
    // than by its return value; both are checked.
    XErrorTrap trap(d);
    const Bool ok = glXMakeCurrent(d, static_cast<GLXDrawable>(m_child), static_cast<GLXContext>(m_context));
    return ok == True && !trap.Failed();
}

bool GlxWindowContext::ReleaseCurrent()
{
    return glXMakeCurrent(static_cast<Display*>(m_display), None, nullptr) == True;
}

bool GlxWindowContext::IsCurrent() const
{
    return glXGetCurrentContext() == static_cast<GLXContext>(m_context);
}

void GlxWindowContext::Update()
{
    uint32_t w = 0, h = 0;
    // DrawableSize does the resizing; the size it reports is not needed here.
    DrawableSize(w, h);
}

void GlxWindowContext::SwapBuffers()
{
    glXSwapBuffers(static_cast<Display*>(m_display), static_cast<GLXDrawable>(m_child));
}

// Reports the host window's size and, on the way, fits the child to it. When the host cannot be
// read, the result is 0, 0 and the child keeps its size.
bool GlxWindowContext::DrawableSize(uint32_t& width, uint32_t& height)
{
    width = height = 0;
    Display* d = static_cast<Display*>(m_display);
    XWindowAttributes attributes;
    if (!ReadWindow(d, static_cast<Window>(m_parent), attributes))
        return false;
    width = attributes.width > 0 ? static_cast<uint32_t>(attributes.width) : 0;
    height = attributes.height > 0 ? static_cast<uint32_t>(attributes.height) : 0;
    // X windows cannot be 0 wide; the child keeps 1 x 1 until the host grows.
    const uint32_t childWidth = std::max<uint32_t>(1, width);
    const uint32_t childHeight = std::max<uint32_t>(1, height);
    // A resize is sent only on a change: going from 800 x 600 to 640 x 480 sends one, and further
    // calls at 640 x 480 send none. The trap covers a child that vanished after the host was read.
    if (childWidth != m_childWidth || childHeight != m_childHeight) {
        XErrorTrap trap(d);
        XResizeWindow(d, static_cast<Window>(m_child), childWidth, childHeight);
        m_childWidth = childWidth;
        m_childHeight = childHeight;
    }
    return true;
}

bool WindowContextCurrentOnThread()
{
    // True for any GLX context on this thread, including one that this layer did not create.
    return glXGetCurrentContext() != nullptr;
}

void ReleaseWindowContextOnThread()
{
    // The context to release is not known here, so its connection is taken from GLX itself.
    Display* d = glXGetCurrentDisplay();
    if (d != nullptr)
        glXMakeCurrent(d, None, nullptr);
}

PlatformGLConfig* ChooseWindowPixelFormat(const char* displayName, uint64_t window, int32_t samples,
                                          int32_t& achieved)
{
    // Set before the early returns, so a caller reads 0 whenever no attempt was made.
    achieved = 0;
    if (window == 0)
        return nullptr;
    const char* name = displayName != nullptr && displayName[0] != '\0' ? displayName : nullptr;
    Display* display = XOpenDisplay(name);
    if (display == nullptr)
        return nullptr;
    XWindowAttributes attributes;
    int glxError = 0, glxEvent = 0;
    // The window is read first because its screen and depth also steer the choice below. From here
    // on, every failure has to close the connection just opened.
    if (!ReadWindow(display, static_cast<Window>(window), attributes) ||
        !glXQueryExtension(display, &glxError, &glxEvent)) {
        XCloseDisplay(display);
        return nullptr;
    }
    // The window's own screen, which need not be the display's default one.
    const int screen = XScreenNumberOfScreen(attributes.screen);
    GLXFBConfig chosen = nullptr;
    const bool found = ChooseWithSampleFallback(samples, achieved, [&](int32_t n, int32_t& granted) {
        return ChooseFBConfig(display, screen, attributes.depth, n, chosen, granted);
    });
    if (!found) {
        XCloseDisplay(display);
        return nullptr;
    }
    // The connection now belongs to the configuration, which carries the samples achieved rather
    // than those requested.
    return new GlxWindowConfig(display, screen, static_cast<Window>(window), chosen, achieved);
}

}  // namespace Platform
}  // namespace OrvalisSDK
