// The character table: what actors of the same character share. One entry per actor name (with
// its animation table), one model per model name within an entry, one texture per texture name
// within a model; each found by name (case-sensitive) or made and loaded on first use.
#pragma once

#include <cstdint>

#include "source/game_objects/actors/characterlist.h"
#include "source/game_objects/actors/rawanimtable.h"
#include "source/game_objects/actors/ssskeleton.h"

namespace Vexl {
class Model;
}

// A texture file of a model: "<actor data><actor>\<model>\<texture>".
class textureFile : public ListNode {
public:
    enum { kNameSize = 16 };
    textureFile(const char* actor, const char* model, const char* texture, int memClass);
    ~textureFile() override;
    const char* GetName() const override { return "textureFile"; }

    // False when the file is missing.
    bool Load(const char* actor, const char* model, const char* texture, int memClass);
    void* GetTexture() const { return m_texture; }
    const char* GetTextureName() const { return m_name; }

private:
    void* m_texture;
    char m_name[kNameSize];
};

// A character model: the skeleton and model of "<actor data><actor>\<model>\model.o".
class modelTableEntry : public SSSkeleton, public ListNode {
public:
    enum { kNameSize = 16 };
    modelTableEntry(const char* actor, const char* model, int memClass);
    ~modelTableEntry() override;
    const char* GetName() const override { return "modelTableEntry"; }

    bool Load(const char* actor, const char* model, int memClass);
    // Binds the texture unless it is bound already.
    void SetTexture(textureFile* texture);
    void SetTextureHandle(void* texture);
    Vexl::Model* GetModel() const { return m_model; }
    const char* GetModelName() const { return m_name; }
    CharacterList& GetTextures() { return m_textures; }
    textureFile* FindTexture(const char* name) const;

private:
    Vexl::Model* m_model;
    char m_name[kNameSize];
    void* m_boundTexture;
    CharacterList m_textures;
};

// One character: its models and its animation table, keyed by the actor name.
class characterTableEntry : public CharacterList, public ListNode {
public:
    characterTableEntry();
    ~characterTableEntry() override;
    const char* GetName() const override { return m_debugName; }

    rawAnimTable& GetAnimTable() { return m_animTable; }
    const char* GetActorName() const { return m_animTable.GetName(); }
    modelTableEntry* FindModel(const char* name) const;
    int32_t GetSerial() const { return m_serial; }

private:
    rawAnimTable m_animTable;
    char m_debugName[32];
    int32_t m_serial;
};

class CharacterTable : public CharacterList {
public:
    explicit CharacterTable(int memClass) : m_memClass(memClass) {}

    // Made (and its animation table loaded) when missing.
    characterTableEntry* FindOrCreateEntry(const char* actor);
    modelTableEntry* FindOrCreateModel(const char* actor, const char* model);
    textureFile* FindOrCreateTexture(const char* actor, const char* model, const char* texture);
    characterTableEntry* FindEntry(const char* actor) const;

private:
    int m_memClass;
};
