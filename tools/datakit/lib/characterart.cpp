/*
 * Makes the demo figures and writes the files their actors need: clip banks, models with a
 * skeleton, textures, actor definitions and the arrest scene's sequences. People are put together
 * from textured boxes, whose cells are painted by the same grid constants that give the boxes
 * their texture coordinates. WriteDemoCharacters drives the whole set, passing finished models to
 * WriteFigureArt and names of demo models to WriteCharacterArt; both use the same three bones and
 * the same clip bank builder. Writing stops at the first failure and reports false, and files
 * already written stay.
 */
#include "tools/datakit/lib/characterart.h"

#include <cmath>
#include <cstring>

#include "tools/datakit/lib/carart.h"
#include "tools/datakit/lib/careertree.h"
#include "tools/datakit/lib/careertreeart.h"
#include "tools/datakit/lib/elf.h"
#include "tools/datakit/lib/inifile.h"
#include "tools/datakit/lib/model.h"
#include "tools/datakit/lib/shape.h"

namespace datakit {

namespace {

// The person's texture: 64 x 64 texels in a grid of 16 x 16 cells.
const int kPersonTexels = 64;
// Four cells a side. The grid serves both TexturedBox, which turns a cell into coordinates, and
// PersonTexel, which paints it, so the two stay in step when a size changes here.
const int kPersonCell = 16;

struct Cell {
    int column, row;
};
// Column first, then row. Two names must not share a cell, since PersonTexel paints by the first
// name that matches.
const Cell kFace{0, 0}, kHeadSide{1, 0}, kHair{2, 0}, kShirtFront{0, 1}, kShirt{1, 1}, kTrousers{2, 1},
    kBelt{3, 1}, kSkin{0, 2}, kShoe{1, 2}, kCapFront{2, 2}, kCap{3, 2};

// A box from (x0, y0, z0) to (x1, y1, z1), each face showing a cell of the texture (inset by a
// texel, so the filter does not reach the next cell) in the shade daylight from above gives it,
// and seen from both sides.
void TexturedBox(ModelCall* call, float x0, float x1, float y0, float y1, float z0, float z1, Cell front, Cell side,
                 Cell back, Cell top, Cell bottom) {
    auto face = [&](Cell cell, uint32_t shade, const float (*corners)[3]) {
        const float inset = 1.0f / float(kPersonTexels);
        // For the shirt front, column 0 and row 1, u runs from 1/64 to 15/64 and v from 17/64 to
        // 31/64, one texel inside the cell on each edge.
        const float u0 = float(cell.column * kPersonCell) / float(kPersonTexels) + inset,
                    v0 = float(cell.row * kPersonCell) / float(kPersonTexels) + inset;
        const float u1 = u0 + float(kPersonCell) / float(kPersonTexels) - 2 * inset,
                    v1 = v0 + float(kPersonCell) / float(kPersonTexels) - 2 * inset;
        const ModelTexel texels[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        // Taken before the four corners are added, so that the indices below point at this face's
        // own vertices. A box adds 24 vertices, and the 16-bit indices limit one call to 65536 of
        // them.
        const uint16_t first = uint16_t(call->vertices.size());
        for (int i = 0; i < 4; ++i) {
            call->vertices.push_back({corners[i][0], corners[i][1], corners[i][2], shade});
            call->texels.push_back(texels[i]);
        }
        // Two triangles, then the same two wound the other way, so the face shows whichever
        // winding is culled.
        for (int i : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}) call->indices.push_back(uint16_t(first + i));
    };
    // Each face from its top left corner round, as seen from outside (the front at +z).
    const float frontFace[4][3] = {{x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {x1, y0, z1}};
    // The x order is the reverse of the front's, because someone behind the box sees its sides
    // exchanged; with the front's order the picture would come out mirrored.
    const float backFace[4][3] = {{x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}};
    const float leftFace[4][3] = {{x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}};
    const float rightFace[4][3] = {{x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {x1, y0, z0}};
    // The top's picture has its lower edge at the front (z1), and the bottom's has its upper edge
    // there.
    const float topFace[4][3] = {{x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}};
    const float bottomFace[4][3] = {{x1, y0, z1}, {x0, y0, z1}, {x0, y0, z0}, {x1, y0, z0}};
    face(front, 0xFFEEEEEE, frontFace);
    face(back, 0xFFB4B4B4, backFace);
    face(side, 0xFFC8C8C8, leftFace);
    face(side, 0xFFC8C8C8, rightFace);
    face(top, 0xFFFFFFFF, topFace);
    face(bottom, 0xFF808080, bottomFace);
}

// Gives one texel as 0xAARRGGBB. The position splits into a cell and a place inside it: x 20, y 18
// is column 1, row 1, the plain shirt, at 4, 2. Within a cell the details are tested before the
// ground colour and the first match wins, so the order of the tests is the order of the layers.
uint32_t PersonTexel(int x, int y) {
    const Cell cell{x / kPersonCell, y / kPersonCell};
    const int cx = x % kPersonCell, cy = y % kPersonCell;
    const uint32_t skin = 0xFFD8A47C, hair = 0xFF3A2616, shirt = 0xFF24366E, shirtDark = 0xFF1C2A58,
                   trousers = 0xFF161C30, black = 0xFF101010, gold = 0xFFE0B830, white = 0xFFF0F0F0;
    auto in = [&](Cell c) { return cell.column == c.column && cell.row == c.row; };
    if (in(kFace)) {
        if (cy < 3) return hair;
        // Two eyes, each two texels wide: the upper row white, the lower row dark.
        if ((cy == 6 || cy == 7) && (cx == 4 || cx == 5 || cx == 10 || cx == 11)) return cy == 6 ? white : 0xFF2A3A5A;
        if (cy == 5 && ((cx >= 3 && cx <= 6) || (cx >= 9 && cx <= 12))) return hair;  // the brows
        if (cy >= 8 && cy <= 9 && cx >= 7 && cx <= 8) return 0xFFC08C66;        // the nose
        if (cy == 11 && cx >= 5 && cx <= 10) return 0xFF8C3C34;                  // the mouth
        return skin;
    }
    // Hair covers the top six rows and, in the first four columns, reaches down to row 11. What is
    // left is skin with a darker patch of three by four texels.
    if (in(kHeadSide)) return cy < 6 || (cx < 4 && cy < 12) ? hair : (cx >= 7 && cx <= 9 && cy >= 7 && cy <= 10 ? 0xFFC8946C : skin);
    if (in(kHair)) return hair;
    if (in(kShirtFront)) {
        // Has to come before the tie's test, which takes columns 7 and 8 in every row and would
        // otherwise paint over the open collar.
        if (cy < 3 && cx >= 6 && cx <= 9) return cy < 2 ? skin : black;  // the open collar and the tie
        if (cx >= 7 && cx <= 8) return black;                                 // the tie
        // The modulo lays lighter diagonals over the gold: at 2, 4 the sum 6 gives the light tone,
        // at 3, 4 the sum 7 gives plain gold.
        if (cx >= 2 && cx <= 5 && cy >= 4 && cy <= 7) return (cx + cy) % 3 == 0 ? 0xFFFFE070 : gold;  // the badge
        if (cx >= 10 && cx <= 13 && cy >= 5 && cy <= 6) return white;        // the name tag
        return (cy % 8 == 0) ? shirtDark : shirt;
    }
    if (in(kShirt)) return cy < 2 ? shirtDark : shirt;
    if (in(kTrousers)) return cx == 0 || cx == 15 ? 0xFF2E3A66 : trousers;  // a stripe at each side seam
    if (in(kBelt)) return cy >= 6 && cy <= 9 && cx >= 6 && cx <= 9 ? gold : black;
    if (in(kSkin)) return skin;
    if (in(kShoe)) return cy < 3 ? 0xFF2A2A2A : black;
    if (in(kCapFront)) {
        if (cy >= 11) return black;                                         // the peak's band
        if (cx >= 6 && cx <= 9 && cy >= 3 && cy <= 8) return gold;          // the cap badge
        return shirtDark;
    }
    if (in(kCap)) return shirtDark;
    // Grey for the cells that have no name: the last one of the top row and the whole bottom row.
    return 0xFF808080;
}

// The stopped car of the arrest scene: a coupé in the green of the demo race's player car.
CarLook StoppedCarLook() {
    CarLook look;
    // Paint and lids are separate fields of the look, so both are set to keep the car in one
    // colour.
    look.paint = look.lids = 0xFF189040;
    return look;
}

}  // namespace

namespace {

// A figure's model: its one call, the sphere round it (centred `centreY` up) and its box.
ModelSpec FigureOf(const std::string& name, const ModelCall& body, float centreY, float radius, const float (&high)[3],
                   const float (&low)[3]) {
    ModelSpec m;
    m.name = name;
    ModelGroup base;
    base.calls.push_back(body);
    m.groups = {base};
    // Just the height of the sphere's centre is set; x and z stay as ModelSpec starts them, which
    // suits figures built around the y axis.
    m.sphereCentre[1] = centreY;
    m.sphereRadius = radius;
    ModelSetBounds(&m, high, low);
    return m;
}

}  // namespace

// A standing person of 14 boxes, 336 vertices in a single call. Neighbouring parts touch or
// overlap, so that no gap shows between them.
ModelSpec CharacterArtPersonModel(const std::string& name) {
    ModelCall body;
    // Must equal the shape's name in CharacterArtPersonTexture, which is the bank written beside
    // this model.
    body.texture = "tex1";
    // Feet on the ground at y 0, the front at +z: shoes, legs, the belt, the shirt, arms and
    // hands, the neck, the head and a peaked cap.
    for (float side : {-1.0f, 1.0f}) {
        // The sides are spelled out and not multiplied by `side`, because TexturedBox expects x0
        // below x1: 0.03 to 0.19 times -1 would arrive the wrong way round and mirror the pictures
        // on the faces.
        const float x0 = side < 0 ? -0.19f : 0.03f, x1 = side < 0 ? -0.03f : 0.19f;
        TexturedBox(&body, x0, x1, 0.0f, 0.09f, -0.1f, 0.15f, kShoe, kShoe, kShoe, kShoe, kShoe);
        TexturedBox(&body, x0 + 0.01f, x1 - 0.01f, 0.09f, 0.92f, -0.08f, 0.08f, kTrousers, kTrousers, kTrousers,
                    kTrousers, kTrousers);
        // The sleeves begin at 0.22, exactly where the shirt's body ends. The hands below are a
        // centimetre narrower on each side and end at 0.86, where the sleeves start.
        const float a0 = side < 0 ? -0.31f : 0.22f, a1 = side < 0 ? -0.22f : 0.31f;
        TexturedBox(&body, a0, a1, 0.86f, 1.45f, -0.06f, 0.06f, kShirt, kShirt, kShirt, kShirt, kShirt);
        TexturedBox(&body, a0 + 0.01f, a1 - 0.01f, 0.75f, 0.86f, -0.05f, 0.05f, kSkin, kSkin, kSkin, kSkin, kSkin);
    }
    // The trouser legs end at 0.92 with a gap of 0.08 between them. The belt starts lower, at
    // 0.88, and is deeper than the legs, so it covers their tops and closes the gap.
    TexturedBox(&body, -0.21f, 0.21f, 0.88f, 0.97f, -0.11f, 0.11f, kBelt, kBelt, kBelt, kBelt, kBelt);
    TexturedBox(&body, -0.22f, 0.22f, 0.97f, 1.47f, -0.12f, 0.12f, kShirtFront, kShirt, kShirt, kShirt, kShirt);
    TexturedBox(&body, -0.05f, 0.05f, 1.47f, 1.54f, -0.05f, 0.05f, kSkin, kSkin, kSkin, kSkin, kSkin);
    TexturedBox(&body, -0.11f, 0.11f, 1.54f, 1.8f, -0.12f, 0.1f, kFace, kHeadSide, kHair, kHair, kSkin);
    // The cap starts 0.04 below the top of the head and is slightly larger all round, so the head
    // does not come through it and no two faces lie in the same plane.
    TexturedBox(&body, -0.125f, 0.125f, 1.76f, 1.87f, -0.13f, 0.11f, kCapFront, kCap, kCap, kCap, kCap);
    TexturedBox(&body, -0.115f, 0.115f, 1.76f, 1.78f, 0.11f, 0.2f, kCapFront, kCap, kCap, kCap, kCap);  // the peak
    // The extremes of the boxes above, kept by hand: the sleeves give x, the cap the height and
    // the back, the peak the front. A part moved beyond them needs these numbers changed too.
    const float a[3] = {0.31f, 1.87f, 0.2f}, b[3] = {-0.31f, 0.0f, -0.13f};
    return FigureOf(name, body, 0.95f, 1.0f, a, b);
}

// Shares the standing person's texture, so a change to a cell shows on both figures. It has no
// legs, belt or cap.
ModelSpec CharacterArtDriverModel(const std::string& name) {
    ModelCall body;
    body.texture = "tex1";
    // From the seat at y 0, under the car's roof: the shirt's body, the arms reaching forward to
    // the wheel, the hands on it, the neck and the head.
    TexturedBox(&body, -0.18f, 0.18f, 0.0f, 0.34f, -0.12f, 0.1f, kShirtFront, kShirt, kShirt, kShirt, kShirt);
    for (float side : {-1.0f, 1.0f}) {
        // Each arm is 0.08 wide and reaches 0.02 into the body, which ends at 0.18, so the
        // shoulder has no gap. The sleeve ends at z 0.36, where the hand begins.
        const float x0 = side < 0 ? -0.24f : 0.16f, x1 = x0 + 0.08f;
        TexturedBox(&body, x0, x1, 0.2f, 0.3f, -0.04f, 0.36f, kShirt, kShirt, kShirt, kShirt, kShirt);
        TexturedBox(&body, x0, x1, 0.2f, 0.3f, 0.36f, 0.44f, kSkin, kSkin, kSkin, kSkin, kSkin);
    }
    TexturedBox(&body, -0.04f, 0.04f, 0.34f, 0.38f, -0.04f, 0.04f, kSkin, kSkin, kSkin, kSkin, kSkin);
    TexturedBox(&body, -0.09f, 0.09f, 0.38f, 0.56f, -0.1f, 0.08f, kFace, kHeadSide, kHair, kHair, kSkin);
    // The arms give x, the top of the head the height, the hands the front and the shirt the back;
    // like the person's box, it does not follow the parts by itself.
    const float a[3] = {0.24f, 0.56f, 0.44f}, b[3] = {-0.24f, 0.0f, -0.12f};
    return FigureOf(name, body, 0.28f, 0.5f, a, b);
}

// The texture is built first, so a failure there leaves no file behind. The model is called
// "Model1" because that is the folder WriteFigureArt puts it in.
bool WriteDriverArt(const std::string& actorFolder, const std::string& actor, std::string* error) {
    Bytes texture;
    return CharacterArtPersonTexture(&texture, error) &&
           WriteFigureArt(actorFolder, actor, CharacterArtDriverModel("Model1"), texture, CharacterArtDemoAnims(),
                          error);
}

bool CharacterArtPersonTexture(Bytes* out, std::string* error) {
    ShapeSpec shape;
    shape.name = "tex1";
    shape.type = 0x7D;
    shape.width = shape.height = kPersonTexels;
    shape.hasStampack = true;  // the room the game keeps its texture record in
    for (int y = 0; y < kPersonTexels; ++y)
        for (int x = 0; x < kPersonTexels; ++x) {
            const uint32_t c = PersonTexel(x, y);
            // Lowest byte first, so 0xFFD8A47C is stored as 7C A4 D8 FF: blue, green, red, alpha.
            // The rows run from the top, 64 x 64 x 4 = 16384 bytes together.
            for (int shift : {0, 8, 16, 24}) shape.pixels.push_back(uint8_t(c >> shift));
        }
    return ShapeBankBuild({shape}, ShapeBankOptions(), out, error);
}

// Parents are given by index in this list, Head to Spine to Hips, so inserting a bone means
// renumbering them. Hips must stay first, because the clips' root channels move the pose's first
// bone.
std::vector<SkeletonBone> CharacterArtBones() {
    std::vector<SkeletonBone> bones(3);
    bones[0].name = "Hips";
    bones[1].name = "Spine";
    bones[1].parent = 0;
    bones[1].trans[1] = 0.5f;
    bones[2].name = "Head";
    bones[2].parent = 1;
    bones[2].trans[1] = 0.6f;
    return bones;
}

bool CharacterArtModelFile(const std::string& model, const std::vector<SkeletonBone>& bones, Bytes* out,
                           std::string* error) {
    return CharacterArtModelFile(ModelDemo(model), bones, out, error);
}

bool CharacterArtModelFile(const ModelSpec& model, const std::vector<SkeletonBone>& bones, Bytes* out,
                           std::string* error) {
    // One ELF file takes both the model and the skeleton, and `out` is handed over only for the
    // final build, after the model has been accepted.
    ElfWriter w;
    const int data = w.AddSection(".data");
    if (!ModelAdd(&w, data, {model}, error)) return false;
    AddSkeleton(&w, "skeleton", bones);
    return w.Build(ElfOptions(), out, error);
}

// Turns each animation into three clips: for id 10101 these are "t10101_q" with the rotation,
// "t10101_t" with the translation and "E_t10101" with the events. A clip without data of its own
// is still written, with an empty record, so the three names exist for every id.
bool CharacterArtAnimBank(const std::vector<CharacterAnimSpec>& anims, Bytes* out, std::string* error) {
    std::vector<AnimClip> clips;
    for (const CharacterAnimSpec& a : anims) {
        const std::string n = std::to_string(a.id);
        for (const char* suffix : {"_q", "_t"}) {
            AnimClip c;
            c.name = "t" + n + suffix;
            // Lengths are cut to 16 bits here, and ids to signed 16 bits in the records: 90902
            // becomes 25366 there, while the clip's name keeps the full number.
            c.length = uint16_t(a.length);
            c.withAttributes = false;
            // The root's translation: the floats 8..10 of the pose's first bone; its rotation the
            // floats 4..7.
            if ((a.walk != 0.0f || a.side != 0.0f) && suffix[1] == 't') {
                // A walk that is shorter than the clip ends early and the figure then stands;
                // zero, or a value not below the length, spreads the walk over the whole clip. A
                // moving clip needs a length of at least 1, since this is the divisor below.
                const int walking = a.walkFrames > 0 && a.walkFrames < a.length ? a.walkFrames : a.length;
                std::vector<std::vector<float>> frames;
                // One row more than the length, so that both the start and the end position are
                // included.
                for (int f = 0; f <= a.length; ++f) {
                    // With 20 walking frames in a clip of 30, frame 10 gives 0.5 and frames 20 to
                    // 30 give 1, which holds the figure at its goal.
                    const float part = float(f < walking ? f : walking) / float(walking);
                    frames.push_back({a.root[0] + a.side * part, a.root[1], a.root[2] + a.walk * part});
                }
                // Moving clips start from `root` whether or not hasRoot is set; that flag matters
                // only for figures that stand still.
                c.children = {RawChanRecord(int16_t(a.id), {8, 9, 10}, frames)};
            } else if (a.hasTurn && suffix[1] == 'q') {
                // A single row, x, y, z and w, is enough for a turn that does not change during
                // the clip.
                c.children = {RawChanRecord(int16_t(a.id), {4, 5, 6, 7}, {{a.turn[0], a.turn[1], a.turn[2], a.turn[3]}})};
            } else if (a.hasRoot && suffix[1] == 't')
                c.children = {RawChanRecord(int16_t(a.id), {8, 9, 10}, {{a.root[0], a.root[1], a.root[2]}})};
            else
                c.children = {RawChanRecord(int16_t(a.id), {}, {})};
            clips.push_back(c);
        }
        AnimClip e;
        e.name = "E_t" + n;
        e.bare = true;
        std::vector<AnimEventSpec> events;
        for (const std::string& name : a.events) events.push_back(AnimEventSpec{name, 1.0f, {0.0f, 0.0f}});
        e.children = {EventChanRecord(int16_t(a.id), events)};
        clips.push_back(e);
    }
    ElfWriter writer;
    // The bank counts as added only when the result is above zero; otherwise nothing is built.
    return AddAnimBank(&writer, "character", clips, AnimBankOptions(), error) > 0 &&
           writer.Build(ElfOptions(), out, error);
}

std::vector<CharacterAnimSpec> CharacterArtDemoAnims() {
    std::vector<CharacterAnimSpec> anims;
    // The clip the arrest scene plays. WriteDemoCharacters finds it by its id and changes it in
    // place, so the id has to occur once in this list.
    anims.push_back(CharacterAnimSpec{10101, 30, {"footstep"}});
    // What the actor types play, and the drivers' animations.
    for (int id : {10102, 10103, 10105, 10401, 10402, 10404, 20408}) anims.push_back(CharacterAnimSpec{id, 30, {}});
    for (int id = 90902; id <= 90907; ++id) anims.push_back(CharacterAnimSpec{id, 20, {}});
    return anims;
}

// The same clips, three of them with forward travel. The distances are for the whole walk, not per
// frame: 1.5 spread over 30 frames is 0.05 a frame, and 3.0 is 0.1.
std::vector<CharacterAnimSpec> CharacterArtWalkingAnims() {
    std::vector<CharacterAnimSpec> anims = CharacterArtDemoAnims();
    for (CharacterAnimSpec& a : anims)
        if (a.id == 10101 || a.id == 10404)
            a.walk = 1.5f;
        else if (a.id == 10102)
            a.walk = 3.0f;
    return anims;
}

bool WriteCharacterArt(const std::string& actorFolder, const std::string& actor, const std::vector<std::string>& models,
                       std::string* error) {
    return WriteCharacterArt(actorFolder, actor, models, CharacterArtDemoAnims(), error);
}

bool WriteCharacterArt(const std::string& actorFolder, const std::string& actor, const std::vector<std::string>& models,
                       const std::vector<CharacterAnimSpec>& anims, std::string* error) {
    const std::string folder = actorFolder + "/" + actor;
    Bytes bank;
    // One clip bank serves all models of the actor, so it lies in the actor's folder and is
    // written once, before the models. With an empty list of models it is the only file, and the
    // result is still true.
    if (!CharacterArtAnimBank(anims, &bank, error) || !WriteFile(folder + "/animbank.o", bank, error))
        return false;
    for (const std::string& model : models) {
        Bytes file, texture;
        if (!CharacterArtModelFile(model, CharacterArtBones(), &file, error) ||
            !WriteFile(folder + "/" + model + "/model.o", file, error) ||
            !CarArtShapeBank({"tex1"}, &texture, error) || !WriteFile(folder + "/" + model + "/Tex1.fsh", texture, error))
            return false;
    }
    return true;
}

// `name` is the definition's file name and may differ from the actor's folder, which the keys give
// as "actorName". The keys are written in the order they come.
bool WriteActorDef(const std::string& actorFolder, const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& keys, std::string* error) {
    IniSection section;
    section.name = "actor";
    section.keys = keys;
    const std::string text = IniText({section});
    return WriteFile(actorFolder + "/ActorDef/" + name + ".adf", text.data(), text.size(), error);
}

bool WriteArrestSequences(const std::string& actorFolder, const std::vector<IniSection>& sections, std::string* error) {
    const std::string text = IniText(sections);
    // The three numbered files get the same text, so whichever of them is picked plays the same
    // scene.
    for (int k = 1; k <= 3; ++k)
        if (!WriteFile(actorFolder + "/ActorDef/ArrestSeq" + std::to_string(k) + ".ini", text.data(), text.size(), error))
            return false;
    return true;
}

// For a finished model and texture, where WriteCharacterArt makes both from a model's name. The
// folder is fixed to "Model1", so the model passed in should carry that name.
bool WriteFigureArt(const std::string& actorFolder, const std::string& actor, const ModelSpec& model,
                    const Bytes& texture, const std::vector<CharacterAnimSpec>& anims, std::string* error) {
    const std::string folder = actorFolder + "/" + actor;
    Bytes bank, file;
    return CharacterArtAnimBank(anims, &bank, error) && WriteFile(folder + "/animbank.o", bank, error) &&
           CharacterArtModelFile(model, CharacterArtBones(), &file, error) &&
           WriteFile(folder + "/Model1/model.o", file, error) && WriteFile(folder + "/Model1/Tex1.fsh", texture, error);
}

// Writes the figures' art first, then the definitions that point to it, then the sequences that
// name the definitions. The scene's four actors get clip 10101 with the same length,
// kArrestFrames, so they end together.
bool WriteDemoCharacters(const std::string& actorFolder, std::string* error) {
    // The sequence's clip 10101 for a figure held at a place of the scene.
    auto held = [](const float* at) {
        // `at` must point to three floats, x, y and z. With hasRoot set and no walk, the bank
        // stores a single row, and the figure stays there for the whole clip.
        CharacterAnimSpec a;
        a.id = 10101;
        a.length = kArrestFrames;
        a.hasRoot = true;
        for (int k = 0; k < 3; ++k) a.root[k] = at[k];
        return a;
    };
    // The camera stands ahead of the stopped car on its driver's side, 2.1 m up, and looks back
    // down the road at it: turned half round and back toward the road by about the angle under
    // which it sees the stopped car's tail, tipped down a little.
    const float camera[3] = {-5.0f, 2.1f, 18.0f};
    CharacterAnimSpec cameraClip = held(camera);
    // In degrees the turn is about 153.6, half round less 26.4, and the tip about 5.7.
    const float yaw = 3.1415927f - 0.46f, pitch = 0.1f;
    // A quaternion takes half of each angle.
    const float cy = std::cos(yaw / 2), sy = std::sin(yaw / 2), cp = std::cos(pitch / 2), sp = std::sin(pitch / 2);
    // The turn about y, then the tip about the turned x.
    cameraClip.hasTurn = true;
    // The product of the turn (0, sy, 0, cy) and the tip (sp, 0, 0, cp), in that order; exchanging
    // them would flip the sign of z and roll the view. The result is about (0.011, 0.972, -0.049,
    // 0.228), of length 1.
    cameraClip.turn[0] = cy * sp;
    cameraClip.turn[1] = sy * cp;
    cameraClip.turn[2] = -sy * sp;
    cameraClip.turn[3] = cy * cp;
    // The policeman's walk, and the figures' own animations beside it.
    std::vector<CharacterAnimSpec> person = CharacterArtWalkingAnims();
    for (CharacterAnimSpec& a : person)
        if (a.id == 10101) {
            a.length = kArrestFrames;
            for (int k = 0; k < 3; ++k) a.root[k] = kArrestWalkFrom[k];
            // Walk and side are distances from the start, not places, hence the differences. The
            // height stays that of kArrestWalkFrom throughout.
            a.walk = kArrestWalkTo[2] - kArrestWalkFrom[2];
            a.side = kArrestWalkTo[0] - kArrestWalkFrom[0];
            a.walkFrames = kArrestWalkFrames;
        }
    // The pedestrian has the policeman's model and texture but keeps the unchanged walking clips.
    std::vector<CharacterAnimSpec> pedestrian = CharacterArtWalkingAnims();
    // The painted texture goes to the two people, the plain bank to the two cars. Both are built
    // before the first figure is written.
    Bytes texture, plain;
    if (!CharacterArtPersonTexture(&texture, error) || !CarArtShapeBank({"tex1"}, &plain, error) ||
        !WriteFigureArt(actorFolder, "BipedA", CharacterArtPersonModel("Model1"), texture, pedestrian, error) ||
        !WriteFigureArt(actorFolder, "ArrestCop", CharacterArtPersonModel("Model1"), texture, person, error) ||
        !WriteFigureArt(actorFolder, "ArrestCar", CarArtPropModel("Model1", StoppedCarLook(), false), plain,
                        {held(kArrestCarAt)}, error) ||
        !WriteFigureArt(actorFolder, "ArrestCopCar",
                        CarArtPropModel("Model1", CarArtLookOf("crnvic", 0), true), plain, {held(kArrestCopCarAt)},
                        error) ||
        !WriteCharacterArt(actorFolder, "Camera", {"Model1"}, {cameraClip}, error))
        return false;
    // The career screens' event tree, a node for each event of the demo careers (both have as many).
    if (!WriteCareerTreeArt(actorFolder, int(DemoCareerTree(false).size()), error)) return false;
    const std::vector<std::pair<std::string, std::string>> common = {
        {"modelNumber", "1"}, {"textureNumber", "1"}, {"fps", "15"}};
    // Definition name first, then the actor folder written above: "Cop" plays the art of
    // "ArrestCop". The career tree is not listed, because WriteCareerTreeArt writes its own
    // definition.
    for (const auto& [name, figure] : std::vector<std::pair<std::string, std::string>>{{"Cop", "ArrestCop"},
                                                                                       {"Camera", "Camera"},
                                                                                       {"Pedestrian", "BipedA"},
                                                                                       {"ArrestCar", "ArrestCar"},
                                                                                       {"ArrestCopCar", "ArrestCopCar"}}) {
        // A copy for each figure, so that the inserted "actorName" does not pile up in the common
        // keys.
        auto keys = common;
        keys.insert(keys.begin(), {"actorName", figure});
        if (!WriteActorDef(actorFolder, name, keys, error)) return false;
    }
    // "numActors" has to match the number of actor sections that follow. Their names are those of
    // the definitions, not of the art folders, so a renamed definition must be renamed here as
    // well.
    return WriteArrestSequences(actorFolder,
                                {{"header", {{"numActors", "4"}, {"offsetType", "offset"}, {"numSequences", "0"}}},
                                 {"actor1", {{"actorName", "Cop"}, {"animation", "10101"}}},
                                 {"actor2", {{"actorName", "ArrestCar"}, {"animation", "10101"}}},
                                 {"actor3", {{"actorName", "ArrestCopCar"}, {"animation", "10101"}}},
                                 {"actor4", {{"actorName", "Camera"}, {"animation", "10101"}}}},
                                error);
}

}  // namespace datakit
