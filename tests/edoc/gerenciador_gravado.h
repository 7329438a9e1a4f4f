/*
 * Stands in for an e-document manager and records how it was opened instead of doing any work.
 * RegistroFabricaGravada puts a factory under a road name; a Cria call on it notes its arguments
 * in `visto` and returns a manager that writes to that same record, which the test reads through
 * `fabrica->visto`.
 */
#pragma once
// A manager for the tests of the roads that open one: it keeps what its
// caller asked of it and which road's factory made it.
#include "edoc/gerenciador_edoc.h"

namespace ne::edoc::testing {

struct VistoPeloGerenciador {
    QString road;
    ParametrosEdoc parametros;
    // Starts at -1 so that a Cria call with 0 differs from no call.
    int transportadora = -1;
    int idNota = 0;
    QString identificador;
};

class GerenciadorGravado final : public IImplementsEdoc {
public:
    explicit GerenciadorGravado(VistoPeloGerenciador& visto) : visto_(visto) {}
    void parametroControleDataFaturamento(int, const QString&, int) override {}
    void gerenciarRomaneio() override {}
    void gerenciarCTe() override {}
    void gerenciarMDFe() override {}
    void gerenciarViagem() override {}
    void gerenciarNFSe(int) override {}
    void gerenciarOrdemCompra(int) override {}
    TNFe gerenciarNFe(int id) override
    {
        visto_.idNota = id;
        TNFe nota;
        nota.id_nota = id;
        return nota;
    }
    void fncSetIdentificador(const QString& identificador) override { visto_.identificador = identificador; }
    void fncSetEmitenteCTe(double) override {}
    data::Query* selecionarNFe() override { return nullptr; }
    data::Query* selecionarCTe() override { return nullptr; }

private:
    // Refers to the factory's own record, so the factory must outlive every manager it made.
    VistoPeloGerenciador& visto_;
};

// Registered under `road` while it lives.
class FabricaGravada final : public IFabricaGerenciadorEdoc {
public:
    std::unique_ptr<IImplementsEdoc> Cria(const ParametrosEdoc& parametros, int transportadora) override
    {
        // A second Cria overwrites these three fields, but idNota and identificador keep what an
        // earlier manager wrote.
        visto.road = road;
        visto.parametros = parametros;
        visto.transportadora = transportadora;
        return std::make_unique<GerenciadorGravado>(visto);
    }
    QString road;
    VistoPeloGerenciador visto;
};

class RegistroFabricaGravada {
public:
    explicit RegistroFabricaGravada(const QString& road) : fabrica(std::make_shared<FabricaGravada>()), road_(road)
    {
        // Set before registering, so no Cria reached through the road records an empty name.
        fabrica->road = road;
        core::Road<IFabricaGerenciadorEdoc>::Register(fabrica, road);
    }
    ~RegistroFabricaGravada() { core::Road<IFabricaGerenciadorEdoc>::Unregister(road_); }
    // A copy would unregister the same road a second time when destroyed.
    RegistroFabricaGravada(const RegistroFabricaGravada&) = delete;
    RegistroFabricaGravada& operator=(const RegistroFabricaGravada&) = delete;

    std::shared_ptr<FabricaGravada> fabrica;

private:
    QString road_;
};

} // namespace ne::edoc::testing
