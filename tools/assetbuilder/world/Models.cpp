// BuildModels: writes every model of the catalogue and its texture into Data/.
#include <cstdio>
#include <filesystem>

#include "tools/assetbuilder/world/ModelCatalog.h"
#include "tools/assetbuilder/world/World.h"

// The material takes the bare model name, which is what AddPart recovers from `file`. The two have
// to agree, or meshes would name a material that was not added.
ModelAsset::ModelAsset(const std::string& name) : file(name + ".3ds"), textureFile("tex-" + name + ".png") {
    ThreeDSWriter::Material material;
    material.name = name;
    material.diffuse = ThreeDSWriter::Colour{200, 200, 200};
    material.textureFile = textureFile;
    writer.AddMaterial(material);
}

// Dropping the last four characters strips ".3ds", so "ant1.3ds" gives the material "ant1". A part
// that went through Animate must be passed in its changed state, along with the node made from it.
void ModelAsset::AddPart(const std::string& name, const kit::PartBuilder& part, const ThreeDSWriter::Node& node) {
    writer.AddMesh(part.ToMesh(name, file.substr(0, file.size() - 4)));
    writer.AddNode(node);
}

void ModelAsset::AddStatic(const std::string& name, const kit::PartBuilder& part) {
    AddPart(name, part, kit::StaticNode(name, part));
}

void ModelAsset::AddCollision(const kit::PartBuilder& part) {
    ThreeDSWriter::Mesh mesh = part.ToMesh("bbox", "");
    mesh.uvs.clear();
    writer.AddMesh(mesh);
    writer.AddNode(kit::StaticNode("bbox", part));
}

std::vector<ModelAsset> MakeModels() {
    std::vector<ModelAsset> models = MakeCreatureModels();
    for (ModelAsset& m : MakePropModels()) models.push_back(std::move(m));
    return models;
}

// Stops at the first file that cannot be written. A model's two names join `written` only once
// both its files are saved, so after a failure the list still holds the models finished before it.
bool BuildModels(const std::string& gameDir, std::vector<std::string>& written) {
    std::error_code error;
    // An existing directory is not an error here, so the build can be repeated into the same
    // place.
    std::filesystem::create_directories(gameDir + "/Data", error);
    if (error) {
        std::fprintf(stderr, "models: cannot create %s/Data\n", gameDir.c_str());
        return false;
    }
    for (const ModelAsset& model : MakeModels()) {
        std::string dir = gameDir + "/Data/";
        if (!model.writer.Save(dir + model.file)) {
            std::fprintf(stderr, "models: cannot write %s\n", model.file.c_str());
            return false;
        }
        if (!model.texture.SavePng(dir + model.textureFile)) {
            std::fprintf(stderr, "models: cannot write %s\n", model.textureFile.c_str());
            return false;
        }
        written.push_back("Data\\" + model.file);
        written.push_back("Data\\" + model.textureFile);
    }
    return true;
}
