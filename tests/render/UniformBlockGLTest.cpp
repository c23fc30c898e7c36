/*
 * Checks that UniformBlock objects take binding points in creation order, upload their float
 * members packed into a uniform buffer, and show them in a tweak bar. The helpers read the buffer
 * back through GL_UNIFORM_BUFFER. Each helper restores the generic binding to 0.
 * makeToneMappingParams builds the five-member block that both tests use.
 */
#include "render/UniformBlock.h"

#include "RenderGlFixture.h"
#include "core/TweakBar.h"

using rendertest::RenderGlTest;

namespace {

// The size of the block's buffer store in bytes.
GLint bufferBytes(const UniformBlock& block)
{
    // Binding and then unbinding leaves the generic binding at 0, so the check on it after upload
    // still sees only what upload left.
    glBindBuffer(GL_UNIFORM_BUFFER, block.buffer);
    GLint size = 0;
    glGetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    return size;
}

// The first `count` floats of the block's buffer.
std::vector<float> bufferFloats(const UniformBlock& block, size_t count)
{
    std::vector<float> floats(count);
    glBindBuffer(GL_UNIFORM_BUFFER, block.buffer);
    glGetBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(float)), floats.data());
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    return floats;
}

UniformBlock* makeToneMappingParams()
{
    auto* block = new UniformBlock("ToneMappingParams");
    block->addFloat("a", 2.5f);
    block->addFloat("b", 0.3f);
    block->addFloat("c", 0.5f);
    block->addFloat("d", 1.5f);
    block->addFloat("averageLuminance", 0.0f);
    return block;
}

}  // namespace

using UniformBlockTest = RenderGlTest;

TEST_F(UniformBlockTest, BindingPointsAndPackedUpload)
{
    // The expectations assume the engine's binding counter is at 0 when this test starts.
    std::unique_ptr<UniformBlock> params(makeToneMappingParams());
    UniformBlock second("Other");
    // Bindings are handed out at construction: params takes 0, second takes 1, and the engine's
    // next free binding is then 2.
    EXPECT_EQ(params->binding, 0);
    EXPECT_EQ(second.binding, 1);
    EXPECT_EQ(engine().nextUniformBlockBinding, 2);

    params->upload();
    // Five floats back to back, in a buffer padded to the block's 32 bytes. The padding is made
    // with no data, so GL leaves its contents undefined: only the size is checked there.
    EXPECT_EQ(bufferBytes(*params), 32);
    EXPECT_EQ(bufferFloats(*params, 5), (std::vector<float>{2.5f, 0.3f, 0.5f, 1.5f, 0.0f}));
    GLint bound = 0;
    // The indexed query reads binding point 0, which is params->binding, so upload attached the
    // buffer there.
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), params->buffer);
    glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);

    // Member 4 is averageLuminance; re-uploading it must keep the 32-byte store and change only
    // the fifth float.
    params->members[4].value[0] = 1.25f;
    params->upload();
    EXPECT_EQ(bufferBytes(*params), 32);
    EXPECT_EQ(bufferFloats(*params, 5), (std::vector<float>{2.5f, 0.3f, 0.5f, 1.5f, 1.25f}));

    second.upload();
    // A block with no members uploads a store of zero bytes.
    EXPECT_EQ(bufferBytes(second), 0);
    // The error check covers every GL call above, including the zero-size upload.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(UniformBlockTest, TweakBarEntries)
{
    std::unique_ptr<UniformBlock> params(makeToneMappingParams());
    TwBar* bar = TwNewBar("model");
    params->addToTweakBar(bar);
    // Entry names are the block name followed directly by each member name. The header uses the
    // bare block name, and the closing separator adds "sep".
    const std::vector<std::string> names = {"ToneMappingParams", "ToneMappingParamsa", "ToneMappingParamsb",
                                            "ToneMappingParamsc", "ToneMappingParamsd",
                                            "ToneMappingParamsaverageLuminance", "ToneMappingParamssep"};
    ASSERT_EQ(bar->entries.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(bar->entries[i].name, names[i]);
    EXPECT_EQ(bar->entries[0].kind, TW_ENTRY_BUTTON);
    EXPECT_EQ(bar->entries[0].def, "label='ToneMappingParams'");
    EXPECT_EQ(bar->entries[6].kind, TW_ENTRY_SEPARATOR);
    const TwEntry& luminance = bar->entries[5];
    EXPECT_EQ(luminance.type, TW_TYPE_FLOAT);
    EXPECT_EQ(luminance.def, "label='averageLuminance' step=0.01");
    // The bar writes the member in place.
    *static_cast<float*>(luminance.value) = 3.0f;
    EXPECT_EQ(params->members[4].value[0], 3.0f);
}
