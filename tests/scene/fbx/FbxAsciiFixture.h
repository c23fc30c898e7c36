#pragma once
// An ASCII file as other tools write it: class-prefixed names, property templates supplying
// defaults, grouped key attributes and a quad.
inline const char* kAsciiScene = R"(; FBX 7.3.0 project file
FBXHeaderExtension:  {
	FBXVersion: 7300
	SceneInfo: "SceneInfo::GlobalInfo", "UserData" {
		MetaData:  {
			Comment: "exported from Lightwave"
		}
	}
}
Definitions:  {
	ObjectType: "NodeAttribute" {
		PropertyTemplate: "FbxLight" {
			Properties70:  {
				P: "Color", "Color", "", "A",1,1,1
				P: "Intensity", "Number", "", "A",100
				P: "LightType", "enum", "", "",0
			}
		}
	}
}
Objects:  {
	Geometry: 10, "Geometry::quad", "Mesh" {
		Vertices: *12 {
			a: 0,0,0,1,0,0,1,1,0,
			0,1,0
		}
		PolygonVertexIndex: *4 {
			a: 0,1,2,-4
		}
		LayerElementUV: 0 {
			Name: "UVChannel_4"
			MappingInformationType: "ByPolygonVertex"
			ReferenceInformationType: "IndexToDirect"
			UV: *4 { a: 0.5,0.25,1e-1,2 }
			UVIndex: *4 { a: 0,1,0,1 }
		}
	}
	Model: 20, "Model::quad", "Mesh" {
		Properties70:  {
			P: "Lcl Translation", "Lcl Translation", "", "A",1.5,-2,3
		}
	}
	Model: 21, "Model::lamp", "Light" {
	}
	NodeAttribute: 30, "NodeAttribute::lamp", "Light" {
		Properties70:  {
			P: "LightType", "enum", "", "",1
		}
	}
	AnimationStack: 40, "AnimStack::Take 001", "" {
	}
	AnimationLayer: 41, "AnimLayer::BaseLayer", "" {
	}
	AnimationCurveNode: 42, "AnimCurveNode::R", "" {
	}
	AnimationCurve: 43, "AnimCurve::", "" {
		KeyTime: *3 { a: 0,46186158000,92372316000 }
		KeyValueFloat: *3 { a: 0,10,30 }
		KeyAttrFlags: *2 { a: 264,1032 }
		KeyAttrDataFloat: *8 { a: 0,0,218434821,0,-4,0,218434821,0 }
		KeyAttrRefCount: *2 { a: 2,1 }
	}
}
Connections:  {
	;Model::quad, Model::RootNode
	C: "OO",20,0
	C: "OO",10,20
	C: "OO",21,20
	C: "OO",30,21
	C: "OO",41,40
	C: "OO",42,41
	C: "OP",42,21, "Lcl Rotation"
	C: "OP",43,42, "d|Y"
}
)";

