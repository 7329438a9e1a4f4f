#pragma once
// The outside services of the demo, on 127.0.0.1 only: each company's
// e-document manager (serving the documents of the demo database's inbox,
// by key) and a SEFAZ that confirms those documents, receives the recipient's
// events and answers the service status, the carriers' cargo insurer,
// which endorses their CT-e, and the bank-slip service, over TLS with the certificates of the demo's
// own authority. They are the very fakes the tests use, answering as the
// real services do: the managers issue, cancel and void NF-e through the
// module's own engine at this SEFAZ, draw DANFE, DACTE and DAMDFE with the
// module's renderers and print at the station's CUPS queue; the slip
// service draws the module's own slips; SEFAZ dates everything now and
// numbers its protocols from a counter of the demo database.
// scripts/run.sh runs them beside the host (notaentrada-demo-servicos).
#include "fakes/averbacao_fake.h"
#include "fakes/checkout_fake.h"
#include "fakes/manager_servidor_fake.h"
#include "fakes/monitoramento_fake.h"
#include "fakes/plugboleto_fake.h"
#include "fakes/sefaz_fake.h"
#include "fakes/smtp_fake.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>

namespace ne::data {
class Database;
}

namespace ne::host {

class ServicosDemo {
public:
    // The managers listen at the ports the companies' parameters name and
    // the SEFAZ at the demo's; with `portasLivres` at ports the system
    // picks, written into the companies' parameters (tests). The
    // certificates are those of TestPki (kept in the demo's folder by the
    // program). What the managers issued, cancelled or closed is kept in the
    // demo database (VORNA_NFE.DOCUMENTO_MANAGER_DEMO), reached through
    // `banco` when the program does not hold `db` open (else `db` itself);
    // the files an earlier demo kept in "manager-nfe" of that folder are
    // taken into it once.
    using AcessoAoBanco = std::function<void(const std::function<void(data::Database&)>&)>;
    ServicosDemo(data::Database& db, bool portasLivres = false, AcessoAoBanco banco = {});
    // The access of a program that does not hold the database open: each
    // write on a connection of its own to `banco` (a connection string) as
    // `usuario`, closed once it is done.
    static AcessoAoBanco AcessoPorEscrita(const QString& banco, const QString& usuario);

    // What the host must be started with to reach them: the SEFAZ addresses
    // in both environments, the components' ini files and the national
    // schemas the engines check against, the demo's authority as the one TLS
    // and the documents' signatures chain to (a demo authority, not
    // ICP-Brasil), and the permission to send the manager's credentials over
    // plain HTTP to this loopback manager.
    QList<QPair<QByteArray, QByteArray>> AmbienteDoHost() const;
    // Sets AmbienteDoHost on this process.
    void UsaNesteProcesso() const;

    // The certificates the demo's documents are signed with, in TestPki's
    // set: each issuer's (CNPJ in its name) and SEFAZ's, of the demo's own
    // authority. A new demo database signs its documents with them. Beside
    // them, the fiscal components' ini files of a company put on the
    // components: the demo's SEFAZ in homologation, trusted through the
    // demo's authority (written when missing, so an edited one stays).
    static void PreparaCertificados();
    // The folder of those ini files.
    static QString PastaDosComponentes();
    // The processed NF-e and cancellations an earlier demo's manager kept as
    // files in `pasta` ("<key>-nfe.xml", "<key>-caneve.xml"), taken into the
    // managers' table under the company of the issuer's CNPJ (a key the
    // table holds stays as it is), and the folder renamed "<pasta>.importado"
    // so that they are taken once. A start that listens at the companies'
    // ports does it with "manager-nfe" of the demo's folder.
    static void ImportaPastaAntiga(data::Database& db, const QString& pasta, const std::map<QString, int>& empresaDoCnpj);

    test::ManagerServidorFake& Manager(int empresa) { return *managers_.at(empresa); }
    test::SefazFake& Sefaz() { return *sefaz_; }
    // The SAT manager of the demo's SAT point of sale (8401), which knows the
    // demo's CF-e coupon 8401 and authorises it when it comes.
    test::ManagerServidorFake& Sat() { return *sat_; }
    // The mail server of the companies on the fiscal components, which mail
    // their authorised documents themselves.
    test::SmtpFake& Correio() { return *correio_; }
    int Documentos() const { return documentos_; }

private:
    // The steps of the start, in order.
    std::map<QString, int> CriaManagers(data::Database& db, bool portasLivres);
    void PreparaBoletos(data::Database& db);
    void CriaSeguradoraESat(data::Database& db, bool portasLivres);
    void PreparaCheckoutECorreio(data::Database& db);
    void PreparaMonitoramento(data::Database& db);
    void CarregaNFe(data::Database& db);
    void CarregaCupons(data::Database& db);
    void CarregaManifestosECTe(data::Database& db);
    // CarregaNFe's and CarregaManifestosECTe's parts.
    void CarregaCaixaDeEntrada(data::Database& db);
    void CarregaNFeEmitidas(data::Database& db);
    void CarregaDFeImportados(data::Database& db);
    void CarregaManifestos(data::Database& db);
    void CarregaCTe(data::Database& db);
    void LembraOQueEmitiram(data::Database& db, bool portasLivres, const std::map<QString, int>& empresaDoCnpj);
    void LigaMotores(data::Database& db, AcessoAoBanco banco);

    std::map<int, std::unique_ptr<test::ManagerServidorFake>> managers_;
    std::unique_ptr<test::SefazFake> sefaz_;
    std::unique_ptr<test::ManagerServidorFake> sat_;
    std::unique_ptr<test::AverbacaoFake> seguradora_;
    // The bank-slip service the demo's REST account registers its slips with.
    std::unique_ptr<test::PlugBoletoFake> boletos_;
    // The card checkout of the demo's card sales, whose transactions it
    // captures once their notes are authorised.
    std::unique_ptr<test::CheckoutFake> checkout_;
    std::unique_ptr<test::SmtpFake> correio_;
    // The trip-monitoring service the demo company's load lists are sent to
    // once their notes are authorised.
    std::unique_ptr<test::TrafegusFake> trafegus_;
    // Where the managers' engines write their files while they work.
    std::unique_ptr<QTemporaryDir> pastaDoMotor_;
    int documentos_ = 0;
};

} // namespace ne::host
