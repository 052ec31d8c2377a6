// Loading the two shipped models, and refusing damaged, altered or hostile files without crashing.
#include "FaceDetectionModel.h"
#include "NeuralModel.h"
#include "NeuralRuntime.h"
#include "SelfieSegmentationModel.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ShippedModel {
    QString path;
    QString sha256;
};

std::vector<ShippedModel> shippedModels()
{
    return { { SelfieSegmentationModel::defaultPath(), SelfieSegmentationModel::kSha256 },
        { FaceDetectionModel::defaultPath(), FaceDetectionModel::kSha256 } };
}

// Parses and, when that succeeds, builds a runtime: either may refuse, neither may crash.
bool parsesAndBuilds(const QByteArray &bytes)
{
    try {
        NeuralRuntime runtime(NeuralModel::fromFlatbuffer(bytes), NeuralRuntime::Backend::xnnpack);
        return true;
    } catch (const NeuralModelError &) {
        return false;
    }
}

// The graph without its weights, as text: tensor types, shapes and integer constants; operators with
// their tensors and options; the graph's inputs and outputs. Names and float weights are left out.
std::string graphOf(const NeuralModel &model)
{
    std::ostringstream out;
    const auto list = [&out](const auto &values) {
        out << '[';
        for (const auto value : values)
            out << value << ',';
        out << ']';
    };
    for (const NeuralTensor &t : model.tensors) {
        out << "t" << int(t.type) << (t.isConstant ? "c" : "a");
        list(t.shape);
        list(t.ints);
        out << '\n';
    }
    for (const NeuralOperation &o : model.operations) {
        out << "o" << int(o.kind);
        list(o.inputs);
        list(o.outputs);
        out << ' ' << int(o.padding) << ' ' << o.strideW << ' ' << o.strideH << ' ' << o.filterW << ' '
            << o.filterH << ' ' << o.dilationW << ' ' << o.dilationH << ' ' << o.depthMultiplier << ' '
            << int(o.activation) << ' ' << o.axis << ' ' << o.keepDims << o.alignCorners << o.halfPixelCenters
            << '\n';
    }
    list(model.inputs);
    list(model.outputs);
    return out.str();
}

// A flatbuffer written front to back: an object comes before the objects it points to, so every
// offset points forward, as the format wants. Tables, vectors of scalars and vectors of tables.
class FlatWriter {
public:
    struct Node;
    struct Field {
        int slot;
        QByteArray scalar;
        std::shared_ptr<Node> child;
    };
    struct Node {
        std::vector<Field> fields; // a table
        QByteArray scalars; // a vector of scalars: its count and elements
        std::vector<Node> items; // a vector of tables
        bool isTable = true;
    };

    template <typename T> static Field scalar(int slot, T value)
    {
        return { slot, QByteArray(reinterpret_cast<const char *>(&value), sizeof value), nullptr };
    }
    static Field child(int slot, Node node) { return { slot, {}, std::make_shared<Node>(std::move(node)) }; }
    static Node table(std::vector<Field> fields) { return { std::move(fields), {}, {}, true }; }
    static Node tables(std::vector<Node> items) { return { {}, {}, std::move(items), false }; }
    static Node ints(const std::vector<std::int32_t> &values)
    {
        Node node { {}, u32(std::uint32_t(values.size())), {}, false };
        for (std::int32_t v : values)
            node.scalars += QByteArray(reinterpret_cast<const char *>(&v), 4);
        return node;
    }
    static Node string(const QByteArray &text)
    {
        return { {}, u32(std::uint32_t(text.size())) + text, {}, false };
    }

    // The file: the root's offset, the identifier, then the root and everything below it.
    static QByteArray file(const Node &root, const char identifier[4])
    {
        FlatWriter writer;
        writer.m_out = QByteArray(4, '\0') + QByteArray(identifier, 4);
        writer.patch(0, writer.write(root));
        return writer.m_out;
    }

private:
    static QByteArray u32(std::uint32_t v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); }
    static QByteArray u16(std::uint16_t v) { return QByteArray(reinterpret_cast<const char *>(&v), 2); }

    void patch(qsizetype at, qsizetype target)
    {
        const QByteArray offset = u32(std::uint32_t(target - at));
        m_out.replace(at, 4, offset);
    }
    qsizetype write(const Node &node)
    {
        if (!node.isTable && node.items.empty()) {
            const qsizetype at = m_out.size();
            m_out += node.scalars.isEmpty() ? u32(0) : node.scalars;
            return at;
        }
        if (!node.isTable) {
            const qsizetype at = m_out.size();
            m_out
                += u32(std::uint32_t(node.items.size())) + QByteArray(4 * qsizetype(node.items.size()), '\0');
            for (std::size_t i = 0; i < node.items.size(); ++i)
                patch(at + 4 + 4 * qsizetype(i), write(node.items[i]));
            return at;
        }
        // The layout (vtable) first, then the table: its offset back to the layout, then the fields.
        int slotCount = 0;
        for (const Field &f : node.fields)
            slotCount = std::max(slotCount, f.slot + 1);
        std::vector<std::uint16_t> offsets(std::size_t(slotCount), 0);
        std::uint16_t size = 4;
        for (const Field &f : node.fields) {
            offsets[std::size_t(f.slot)] = size;
            size += std::uint16_t(f.child ? 4 : f.scalar.size());
        }
        const qsizetype layout = m_out.size();
        m_out += u16(std::uint16_t(4 + 2 * slotCount)) + u16(size);
        for (std::uint16_t o : offsets)
            m_out += u16(o);
        const qsizetype at = m_out.size();
        m_out += u32(std::uint32_t(at - layout));
        for (const Field &f : node.fields)
            m_out += f.child ? u32(0) : f.scalar;
        for (const Field &f : node.fields)
            if (f.child)
                patch(at + offsets[std::size_t(f.slot)], write(*f.child));
        return at;
    }

    QByteArray m_out;
};

// The fields of a one-operator model that the rows below change, one at a time.
struct PoolModel {
    std::int8_t padding = 0; // SAME
    std::int8_t activation = 3; // RELU6
    std::int8_t inputType = 0; // FLOAT32
    int spareRank = 6; // an unused tensor of this rank: the highest the parser takes
};

// A 1x1 max pool of a 1x4x4x1 float input, as a model file.
QByteArray poolModelFile(const PoolModel &m)
{
    using W = FlatWriter;
    const auto tensor = [](std::vector<std::int32_t> shape, std::int8_t type, const char *name) {
        return W::table({ W::child(0, W::ints(shape)), W::scalar(1, type), W::scalar<std::uint32_t>(2, 0),
            W::child(3, W::string(name)) });
    };
    constexpr std::int32_t kMaxPool = 17;
    const W::Node options
        = W::table({ W::scalar(0, m.padding), W::scalar<std::int32_t>(1, 1), W::scalar<std::int32_t>(2, 1),
            W::scalar<std::int32_t>(3, 1), W::scalar<std::int32_t>(4, 1), W::scalar(5, m.activation) });
    const W::Node pool = W::table({ W::scalar<std::uint32_t>(0, 0), W::child(1, W::ints({ 0 })),
        W::child(2, W::ints({ 1 })), W::child(4, options) });
    const W::Node graph = W::table(
        { W::child(0,
              W::tables({ tensor({ 1, 4, 4, 1 }, m.inputType, "input"), tensor({ 1, 4, 4, 1 }, 0, "output"),
                  tensor(std::vector<std::int32_t>(std::size_t(m.spareRank), 1), 0, "spare") })),
            W::child(1, W::ints({ 0 })), W::child(2, W::ints({ 1 })), W::child(3, W::tables({ pool })) });
    const W::Node model = W::table({ W::scalar<std::uint32_t>(0, 3),
        W::child(1, W::tables({ W::table({ W::scalar(0, std::int8_t(kMaxPool)), W::scalar(3, kMaxPool) }) })),
        W::child(2, W::tables({ graph })), W::child(4, W::tables({ W::table({}) })) });
    return W::file(model, "TFL3");
}

TEST(NeuralModelLoaderTest, ShippedModelsAreInstalledAndLoad)
{
    for (const ShippedModel &m : shippedModels()) {
        ASSERT_FALSE(m.path.isEmpty()) << "model missing from the build's resources";
        const NeuralModel model = NeuralModel::load(m.path, m.sha256);
        EXPECT_GT(model.operations.size(), 50u);
        EXPECT_NO_THROW(NeuralRuntime(model, NeuralRuntime::Backend::xnnpack));
    }
    EXPECT_EQ(SelfieSegmentationModel().maskSize(), QSize(256, 144));
}

TEST(NeuralModelLoaderTest, RefusesAFileWhoseChecksumDiffers)
{
    const ShippedModel m = shippedModels()[0];
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("model.tflite"));
    QByteArray bytes = readAll(m.path);
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
    QFile out(copy);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    EXPECT_THROW(NeuralModel::load(copy, m.sha256), NeuralModelError);
    EXPECT_THROW(SelfieSegmentationModel { copy }, NeuralModelError);
    EXPECT_THROW(
        NeuralModel::load(dir.filePath(QStringLiteral("missing.tflite")), m.sha256), NeuralModelError);
    EXPECT_THROW(SelfieSegmentationModel { QString() }, NeuralModelError);
}

TEST(NeuralModelLoaderTest, RefusesFilesThatAreNotModels)
{
    for (const QByteArray &bytes : { QByteArray(), QByteArray("TFL3"), QByteArray(64, '\0'),
             QByteArray("\x10\x00\x00\x00TFL3\xff\xff\xff\xff", 12),
             QByteArray("PNG\r\n\x1a\n and some more bytes to read") })
        EXPECT_THROW(NeuralModel::fromFlatbuffer(bytes), NeuralModelError) << bytes.toHex().toStdString();
}

TEST(NeuralModelLoaderTest, RefusesWhatItCannotRun)
{
    // The model as written loads and runs: each row differs from it in one field only.
    const NeuralModel model = NeuralModel::fromFlatbuffer(poolModelFile({}));
    ASSERT_EQ(model.operations.size(), 1u);
    EXPECT_EQ(model.operations[0].kind, NeuralOpKind::maxPool2d);
    EXPECT_EQ(model.operations[0].activation, NeuralActivation::relu6);
    EXPECT_EQ(model.tensors[2].shape.size(), 6u);
    NeuralRuntime runtime(model, NeuralRuntime::Backend::reference);
    EXPECT_TRUE(runtime.run());

    struct Row {
        const char *name;
        PoolModel model;
        QString refusal;
    };
    const Row rows[] = {
        { "unknown fused activation", { .activation = 7 }, QStringLiteral("unsupported fused activation 7") },
        { "unknown padding", { .padding = 2 }, QStringLiteral("unsupported padding 2") },
        { "unknown tensor type", { .inputType = 9 }, QStringLiteral("unsupported tensor type 9") },
        { "rank above the limit", { .spareRank = 7 }, QStringLiteral("tensor rank 7 is too high") },
    };
    for (const Row &row : rows) {
        try {
            NeuralModel::fromFlatbuffer(poolModelFile(row.model));
            ADD_FAILURE() << row.name << ": loaded";
        } catch (const NeuralModelError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Model file is invalid: ") + row.refusal) << row.name;
        }
    }
}

TEST(NeuralModelLoaderTest, RefusesEveryTruncation)
{
    for (const ShippedModel &m : shippedModels()) {
        const QByteArray bytes = readAll(m.path);
        // Every length near the start (headers, tables), then a stride through the rest.
        for (qsizetype length = 0; length < bytes.size(); length += length < 4096 ? 1 : 997)
            EXPECT_FALSE(parsesAndBuilds(bytes.left(length))) << "length " << length;
    }
}

TEST(NeuralModelLoaderTest, SurvivesCorruptedBytes)
{
    // Random damage anywhere: in offsets, lengths, shapes, options or weights. Weights may change
    // silently (the checksum guards those); structure damage must be refused, never crash. So each
    // damaged file is either refused or loads the very graph of the undamaged file.
    constexpr int kRounds = 400;
    std::mt19937 random(1234);
    for (const ShippedModel &m : shippedModels()) {
        const QByteArray original = readAll(m.path);
        const std::string graph = graphOf(NeuralModel::fromFlatbuffer(original));
        // The table area sits at the end of these files; aim most damage there.
        const qsizetype tableStart = original.size() * 3 / 4;
        int refused = 0;
        int loaded = 0;
        for (int round = 0; round < kRounds; ++round) {
            QByteArray bytes = original;
            const int flips = 1 + int(random() % 4);
            for (int f = 0; f < flips; ++f) {
                const qsizetype from = round % 4 == 0 ? 0 : tableStart;
                const qsizetype at = from + qsizetype(random() % std::uint32_t(bytes.size() - from));
                bytes[at] = char(random());
            }
            std::optional<NeuralModel> model;
            try {
                model = NeuralModel::fromFlatbuffer(bytes);
                NeuralRuntime runtime(*model, NeuralRuntime::Backend::xnnpack);
            } catch (const NeuralModelError &) {
                ++refused;
                continue;
            }
            ++loaded;
            EXPECT_EQ(graphOf(*model), graph) << "round " << round << " took a damaged graph";
        }
        std::printf("%s: %d of %d damaged files refused\n", qPrintable(m.path), refused, kRounds);
        EXPECT_EQ(refused + loaded, kRounds);
        EXPECT_GT(refused, 0) << "damage is never refused";
        EXPECT_GT(loaded, 0) << "no damage to weights alone loads";
    }
}

TEST(NeuralModelLoaderTest, WholeModelsAgreeWithTheReferenceKernels)
{
    for (const ShippedModel &m : shippedModels()) {
        const NeuralModel model = NeuralModel::load(m.path, m.sha256);
        NeuralRuntime fast(model, NeuralRuntime::Backend::xnnpack);
        NeuralRuntime reference(model, NeuralRuntime::Backend::reference);
        std::mt19937 random(5);
        std::int64_t n = 1;
        for (int d : fast.inputShape(0))
            n *= d;
        for (std::int64_t k = 0; k < n; ++k)
            fast.input(0)[k] = reference.input(0)[k]
                = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
        ASSERT_TRUE(fast.run());
        ASSERT_TRUE(reference.run());
        for (int o = 0; o < fast.outputCount(); ++o) {
            std::int64_t count = 1;
            for (int d : fast.outputShape(o))
                count *= d;
            double worst = 0;
            for (std::int64_t k = 0; k < count; ++k)
                worst = std::max(worst, double(std::abs(fast.output(o)[k] - reference.output(o)[k])));
            EXPECT_LT(worst, 2e-3) << m.path.toStdString() << " output " << o;
        }
    }
}

} // namespace
