#pragma once
// The few roads that run against the order of the module's folders: core's
// exports open the workbench and the print layouts, the detail form opens the
// payables, the workbench opens the XML import. The folder that asks declares
// an interface, in business terms; the folder that implements it registers
// the implementation here when the library loads. Until one is registered
// the road refuses with "Função não disponível: ..." and never pretends to
// have worked.
//
//   // asking folder
//   class IPagarDaNota { public: virtual ~IPagarDaNota() = default;
//       virtual void AbrePagar(double nota) = 0;
//       static QString RoadDescription(const QString&) { return "contas a pagar da nota"; } };
//   core::Road<IPagarDaNota>::Get().AbrePagar(nota);
//
//   // implementing folder
//   const core::RoadRegistration<IPagarDaNota> kPagar(std::make_shared<PagarDaNota>());
//
// A road may hold several implementations told apart by a key (the print
// layouts by their routine's name); a road without keys uses the empty key.
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace ne::core {

// A function of the module that is not part of this build.
class EFuncaoIndisponivel : public std::runtime_error {
public:
    explicit EFuncaoIndisponivel(const QString& what);
};

// "Função não disponível: <what>"
QString MensagemFuncaoIndisponivel(const QString& what);

// `Interface` says what it is for the refusal's text through
// `static QString RoadDescription(const QString& key)`.
template <class Interface>
class Road {
public:
    // A second registration under the same key replaces the first.
    static void Register(std::shared_ptr<Interface> implementation, const QString& key = {})
    {
        Implementations().insert(key, std::move(implementation));
    }
    static void Unregister(const QString& key = {}) { Implementations().remove(key); }

    static bool Available(const QString& key = {}) { return Implementations().contains(key); }

    // The registered implementation; EFuncaoIndisponivel when there is none.
    static Interface& Get(const QString& key = {})
    {
        const auto found = Implementations().constFind(key);
        if (found == Implementations().constEnd())
            throw EFuncaoIndisponivel(Interface::RoadDescription(key));
        return **found;
    }

private:
    static QHash<QString, std::shared_ptr<Interface>>& Implementations()
    {
        static QHash<QString, std::shared_ptr<Interface>> implementations;
        return implementations;
    }
};

// A registration made when the library loads: a static object beside the
// implementation.
template <class Interface>
class RoadRegistration {
public:
    explicit RoadRegistration(std::shared_ptr<Interface> implementation, const QString& key = {})
    {
        Road<Interface>::Register(std::move(implementation), key);
    }
};

} // namespace ne::core
