// The particle sprite programs (part four's and part six's glowing points, part six's sparks, part
// two's smoke) drawing one particle at a spot in full view: a live one is drawn; one that cannot
// be seen (dead or unborn, fully transparent, spent, behind the eye) leaves every pixel untouched
// and never reaches the rasteriser (no primitive leaves clipping, no fragment is shaded).

#include "DemoTestSupport.h"

#include "render/VectorMath.h"

#include <algorithm>

using namespace demotest;

namespace {

constexpr int kSize = 64;

enum class Program { Glow, Spark, Smoke };

struct Case {
    const char* what;
    Program program;
    Vec4 point;
    bool drawn;
};

// A spark's packed state w for a life byte and a step counter byte.
constexpr float sparkState(int life, int counter)
{
    return static_cast<float>(life * 65536 + counter * 256) / 16777216.0f;
}

// The eye is at the origin looking down -z; (0, 0, -5) is in the middle of the view.
const Case kCases[] = {
    {"glow point, live", Program::Glow, {0.0f, 0.0f, -5.0f, 1.0f}, true},
    {"glow point, w 0", Program::Glow, {0.0f, 0.0f, -5.0f, 0.0f}, false},
    {"glow point, w below 0", Program::Glow, {0.0f, 0.0f, -5.0f, -0.5f}, false},
    {"glow point, behind the eye", Program::Glow, {0.0f, 0.0f, 5.0f, 1.0f}, false},
    {"spark, fresh", Program::Spark, {0.0f, 0.0f, -5.0f, sparkState(127, 0)}, true},
    {"spark, nearly spent", Program::Spark, {0.0f, 0.0f, -5.0f, sparkState(1, 9)}, true},
    {"spark, empty slot", Program::Spark, {0.0f, 0.0f, -5.0f, 0.0f}, false},
    {"spark, life spent", Program::Spark, {0.0f, 0.0f, -5.0f, sparkState(0, 9)}, false},
    {"spark, behind the eye", Program::Spark, {0.0f, 0.0f, 5.0f, sparkState(127, 0)}, false},
    {"smoke, live", Program::Smoke, {0.0f, 0.0f, -5.0f, 0.5f}, true},
    {"smoke, dead", Program::Smoke, {0.0f, 0.0f, -5.0f, 0.0f}, false},
    {"smoke, w below 0", Program::Smoke, {0.0f, 0.0f, -5.0f, -1.0f}, false},
    {"smoke, behind the eye", Program::Smoke, {0.0f, 0.0f, 5.0f, 0.5f}, false},
    {"smoke, at the eye", Program::Smoke, {0.0f, 0.0f, 0.0f, 0.5f}, false},
};

Mat4 identity()
{
    Mat4 m{};
    for (int i = 0; i < 4; ++i)
        m.at(i, i) = 1.0f;
    return m;
}

// A 1 x 1 texture of one RGBA colour, linear filtering.
GLuint solidTexture(const std::array<unsigned char, 4>& rgba)
{
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

}  // namespace

class SpriteShadersTest : public DemoGlTest {
protected:
    void SetUp() override
    {
        DemoGlTest::SetUp();
        if (IsSkipped())
            return;
        target.create("Sprite target", 1.0f, {{DEPTH, 0, kSize, kSize}, {COLOR8, 0, kSize, kSize}});
        glow = Shader("spriteTwo", "same", "same");
        spark = Shader("spriteThree", "same", "same");
        smoke = Shader("celSprite", "same", "same");
        // Opaque white for the spark's shape; a puff facing the viewer for the smoke.
        white = solidTexture({255, 255, 255, 255});
        puffShade = solidTexture({200, 200, 200, 128});
        puffNormal = solidTexture({128, 128, 255, 255});
        glGenBuffers(2, buffers);
        glEnable(GL_PROGRAM_POINT_SIZE);
    }

    void TearDown() override
    {
        if (!IsSkipped()) {
            glDeleteBuffers(2, buffers);
            const GLuint textures[3] = {white, puffShade, puffNormal};
            glDeleteTextures(3, textures);
        }
        DemoGlTest::TearDown();
    }

    // Draws the one particle through its program into the cleared target, depth tested and not
    // blended, counting the primitives that leave clipping and the fragments shaded.
    void drawOne(const Case& c, GLuint64& clipped, GLuint64& shaded)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        demo.engine.currentFrameBuffer = &target;
        glViewport(0, 0, kSize, kSize);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);

        const Mat4 view = identity();
        const Mat4 projection = perspective(0.8f, 1.0f, 0.1f, 100.0f);
        const Vec4 velocity{0.0f, 3.0f, 0.0f, 5.0f};
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, 16, &c.point, GL_DYNAMIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
        switch (c.program) {
        case Program::Glow:
            glow.makeCurrent();
            glow.setFloat("halfSize", 0.3f);
            glow.setMat4("mvMat", view);
            glow.setMat4("pMat", projection);
            break;
        case Program::Spark:
            spark.makeCurrent();
            glActiveTexture(GL_TEXTURE0);
            glUniform1i(glGetUniformLocation(spark.program, "TexStroke"), 0);
            glBindTexture(GL_TEXTURE_2D, white);
            spark.setMat4("mvpMat", mulMat4(projection, view));
            spark.setFloat("halfSize", 0.3f);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
            glBufferData(GL_ARRAY_BUFFER, 16, &velocity, GL_DYNAMIC_DRAW);
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
            break;
        case Program::Smoke:
            useSmokeProgram(smoke, puffShade, puffNormal, 0.3f, view, projection, {0.0f, 0.0f, 1.0f},
                            {1.0f, 1.0f, 1.0f});
            break;
        }

        GLuint queries[2] = {};
        glGenQueries(2, queries);
        glBeginQuery(GL_CLIPPING_OUTPUT_PRIMITIVES_ARB, queries[0]);
        glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, queries[1]);
        glDrawArrays(GL_POINTS, 0, 1);
        glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
        glEndQuery(GL_CLIPPING_OUTPUT_PRIMITIVES_ARB);
        glGetQueryObjectui64v(queries[0], GL_QUERY_RESULT, &clipped);
        glGetQueryObjectui64v(queries[1], GL_QUERY_RESULT, &shaded);
        glDeleteQueries(2, queries);
        glDisableVertexAttribArray(1);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

    // Pixels of the target that are not the clear colour.
    int touchedPixels()
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target.fbo);
        std::vector<unsigned char> rgba(static_cast<size_t>(kSize * kSize * 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int touched = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            touched += rgba[i] != 0 || rgba[i + 1] != 0 || rgba[i + 2] != 0 || rgba[i + 3] != 0;
        return touched;
    }

    FrameBuffer target;
    Shader glow;
    Shader spark;
    Shader smoke;
    GLuint white = 0;
    GLuint puffShade = 0;
    GLuint puffNormal = 0;
    GLuint buffers[2] = {};
};

TEST_F(SpriteShadersTest, ParticlesThatCannotBeSeenNeverReachTheRasteriser)
{
    const bool statistics = GLEW_ARB_pipeline_statistics_query;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        GLuint64 clipped = 0;
        GLuint64 shaded = 0;
        drawOne(c, clipped, shaded);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const int touched = touchedPixels();
        if (c.drawn) {
            EXPECT_GT(touched, 0);
        } else {
            EXPECT_EQ(touched, 0);
        }
        if (statistics) {
            EXPECT_EQ(clipped > 0, c.drawn) << clipped << " primitives out of clipping";
            EXPECT_EQ(shaded > 0, c.drawn) << shaded << " fragments shaded";
        }
    }
}
