// Every fragment-program variant the material shaders generate, compiled on
// the test machine's GL driver, and the classic-locale rule for the numbers
// written into them.

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>
#include <vector>

#include "render/GLResourceTestSupport.h"
#include "render/gl/CGPUProgram.h"
#include "shaders/common/ProgramText.h"
#include "shaders/edge/CBoardEdgeShader.h"
#include "shaders/material/SimpleMaterialPrograms.h"
#include "shaders/print/PrintModelPrograms.h"

namespace OrvalisSDK {
namespace {

// Two builders run through the option combinations and return labelled program texts, which the
// fixture compiles one by one on a live GL context. The label exists only to name the failing
// combination. Other tests search the generated text itself for particular lines, and one does so
// with the process switched to a comma-decimal locale by a guard object that puts the old locales
// back when it goes out of scope.
struct CVariant {
    std::string label;
    std::string text;
};

// Four nested choices of two give 16 option sets with four programs each, 64 texts in all. The
// fraction is tried at 0 and at 0.6, so that both a zero and a fractional value reach the
// generator.
std::vector<CVariant> SimpleMaterialVariants()
{
    std::vector<CVariant> variants;
    for (int diffuse = 0; diffuse < 2; ++diffuse)
        for (int specular = 0; specular < 2; ++specular)
            for (int active = 0; active < 2; ++active)
                for (float fraction : {0.0f, 0.6f}) {
                    CSimpleMaterialProgramOptions options;
                    options.diffuseTexture = diffuse != 0;
                    options.specularTexture = specular != 0;
                    // A specular texture implies active specular, so the sets with specular 1 and
                    // active 0 build the same programs as those with active 1, although their
                    // labels still say active 0.
                    options.specularActive = active != 0 || specular != 0;
                    options.fraction = fraction;
                    const CSimpleMaterialPrograms programs = BuildSimpleMaterialPrograms(options);
                    const std::string label = "simple diffuse " + std::to_string(diffuse) + " specular " +
                                              std::to_string(specular) + " active " + std::to_string(active) +
                                              " fraction " + ProgramNumber(fraction);
                    variants.push_back({label + " opaque", programs.opaque});
                    variants.push_back({label + " irradiance", programs.irradiance});
                    variants.push_back({label + " filter", programs.filter});
                    variants.push_back({label + " specular", programs.specular});
                }
    return variants;
}

// Three switches give 8 option sets with five programs each, 40 texts in all.
std::vector<CVariant> PrintModelVariants()
{
    std::vector<CVariant> variants;
    for (int log = 0; log < 2; ++log)
        for (int alpha = 0; alpha < 2; ++alpha)
            for (int intel = 0; intel < 2; ++intel) {
                CPrintProgramOptions options;
                options.logEncoded = log != 0;
                options.valueInAlpha = alpha != 0;
                options.intel = intel != 0;
                const std::string label = "print log " + std::to_string(log) + " alpha " +
                                          std::to_string(alpha) + " intel " + std::to_string(intel);
                variants.push_back({label + " base", PrintBaseProgram(options)});
                variants.push_back({label + " filter", PrintFilterProgram(options)});
                variants.push_back(
                    {label + " reflection multi-pass", PrintReflectionProgramMultiPass(options)});
                variants.push_back(
                    {label + " reflection single-pass", PrintReflectionProgramSinglePass(options)});
                variants.push_back({label + " grating", PrintGratingProgram(options)});
            }
    return variants;
}

class ShaderProgramCompile : public GLResourceTest::GLFixture {
protected:
    // A failed expectation does not stop the loop, so one run reports every variant the driver
    // rejects, each with its error position and full text.
    void ExpectCompiles(const std::vector<CVariant>& variants)
    {
        for (const CVariant& variant : variants) {
            // Characters are widened one by one, which is right only while the program text is
            // plain ASCII. The program object is destroyed at the end of each turn, so variants do
            // not pile up.
            CGPUFragmentProgram program(m_manager.get(), nullptr, 0, nullptr,
                                        std::wstring(variant.text.begin(), variant.text.end()));
            EXPECT_TRUE(program.IsValid())
                << variant.label << ": at " << program.ErrorPosition() << " " << program.ErrorString() << "\n"
                << variant.text;
        }
    }
};

// With the board edge program this makes 105 texts: 64 + 40 + 1.
TEST_F(ShaderProgramCompile, EveryVariantCompiles)
{
    std::vector<CVariant> variants = SimpleMaterialVariants();
    const std::vector<CVariant> print = PrintModelVariants();
    variants.insert(variants.end(), print.begin(), print.end());
    variants.push_back({"board edge", CBoardEdgeShader::GeneratedProgramText()});
    ExpectCompiles(variants);
}

// CMP takes its second operand where the first is negative and its third otherwise, so a negative
// control.y selects g.xy and any other value g.zw. Only text is examined, so no GL fixture is
// needed.
TEST(ShaderPrograms, DoubleGratingIsChosenByParametersNotText)
{
    // The grating program reads its double-grating control from a local
    // parameter, so one text serves both kinds of grating.
    CPrintProgramOptions options;
    const std::string text = PrintGratingProgram(options);
    EXPECT_NE(std::string::npos, text.find("PARAM control = program.local[2];"));
    EXPECT_NE(std::string::npos, text.find("CMP dir.xy, control.y, g, g.zwzw;"));
}

// Numbers in program text keep the decimal point under a comma-decimal locale,
// for both the C library and the C++ global locale.
class CommaLocale {
public:
    CommaLocale()
    {
        // Copied into a string at once, because a later setlocale call may overwrite the returned
        // buffer, and read first, because setting a named C++ global locale changes the C locale
        // as well.
        m_cLocale = std::setlocale(LC_ALL, nullptr);
        try {
            // Constructing a locale that is not installed throws before the global one is touched.
            // m_previous then still holds the global locale it was default-constructed from, so
            // the destructor's restore changes nothing.
            m_previous = std::locale::global(std::locale("de_DE.UTF-8"));
            m_active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        } catch (const std::exception&) {
            m_active = false;
        }
    }
    // The C++ locale goes back first, since restoring it may also set the C locale; the saved C
    // name then has the last word.
    ~CommaLocale()
    {
        std::locale::global(m_previous);
        std::setlocale(LC_ALL, m_cLocale.c_str());
    }
    bool Active() const { return m_active; }

private:
    std::string m_cLocale;
    std::locale m_previous;
    bool m_active = false;
};

// The guard lives to the end of the test, so the two programs are also compiled by the driver
// under the comma locale. A comma in place of the point would turn 0.6 into 0,6, two vector
// components instead of one.
TEST_F(ShaderProgramCompile, NumbersUseTheClassicLocale)
{
    CommaLocale locale;
    ASSERT_TRUE(locale.Active()) << "the de_DE.UTF-8 locale is installed on every build machine";
    // The float 0.6f is really about 0.60000002, so this also checks that numbers are written with
    // few digits.
    EXPECT_EQ("0.6", ProgramNumber(0.6f));
    EXPECT_EQ("3.999", ProgramNumber(5 - 1.001));
    EXPECT_EQ("1234.5", ProgramNumber(1234.5));

    CSimpleMaterialProgramOptions simple;
    simple.specularActive = true;
    simple.fraction = 0.6f;
    const std::string opaque = BuildSimpleMaterialPrograms(simple).opaque;
    // The first two components are the fraction and its complement, 0.6 and 1 - 0.6 = 0.4.
    EXPECT_NE(std::string::npos, opaque.find("PARAM frac = {0.6, 0.4, 1.0, 1.0};")) << opaque;
    CPrintProgramOptions print;
    const std::string single = PrintReflectionProgramSinglePass(print);
    EXPECT_NE(std::string::npos, single.find("PARAM levels = {3.999, 0.0, 0.0, -0.00390625};")) << single;
    const std::string multi = PrintReflectionProgramMultiPass(print);
    EXPECT_NE(std::string::npos, multi.find("PARAM levels = {4, 0.0, 0.0, -0.00390625};")) << multi;
    ExpectCompiles({{"simple opaque under de_DE", opaque}, {"print single under de_DE", single}});
}

}  // namespace
}  // namespace OrvalisSDK
