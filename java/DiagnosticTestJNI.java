/**
 * The engine's checks of this machine against what it needs: OpenGL driver, memory, texture
 * units and operating system. Verdicts: 0 pass, 2 warning, 3 unknown, 4 fail; -1 when not
 * attached. The native side stores its handle in mNativeDiagnostics (the long field is the
 * wide form, left 0 by this build).
 */
public class DiagnosticTestJNI {
    static {
        EngineLibrary.load();
    }

    int mNativeDiagnostics;
    long mNativeDiagnosticsX64;

    public native void NativeAttachDiagnostics();
    public native void NativeDetachDiagnostics();
    public native int GetMemoryRequirement();
    public native int GetVideoMemoryRequirement();
    public native int GetTextureUnitRequirement();
    public native int GetNumSupportedChipsets();
    public native String GetSupportedChipset(int index);
    public native int GetMemory();
    public native int GetVideoMemory();
    public native int GetNumTexUnits();
    public native int NativeMemoryTest();
    public native int NativeMemoryTest(int[] megabytes);
    public native int NativeVideoMemoryTest();
    public native int NativeVideoMemoryTest(int[] megabytes);
    public native int NativeTextureUnitsTest();
    public native int NativeTextureUnitsTest(int[] units);
    public native int NativeMultitexturingSupportTest();
    public native int NativeShaderSupportTest();
    public native int NativeCubeMappingSupportTest();
    public native int NativeAntialiasingSupportTest();
    public native int NativeSupportTest();
    public native int NativeFeatureTest();
    public native int NativeOSTest();
    public native int NativeOSTest(byte[] name, byte[] version);
    public native int NativeDriverTest();
    public native int NativeDriverTest(byte[] vendor, byte[] renderer);
    public native int NativeOGLVersionTest();
    public native int NativeOGLVersionTest(byte[] version);
    public native String GetOSName();
    public native String GetOSVersion();
    public native String GetVendorName();
    public native String GetRenderer();
    public native String GetOGLVersion();
}
